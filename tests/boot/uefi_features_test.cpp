// Files, initrd, Secure Boot, TPM, graphics and seed on real firmware, from the kernel's side.
#include "tests/boot/uefi_boot.h"

using testing::EndsWith;
using testing::HasSubstr;

namespace {

// Odd sizes and different seeds, so that rounding a length up, or swapping the two files, changes
// the joined result.
const bytes FIRST = sample_data(70001, 1), SECOND = sample_data(5003, 2);

std::string disk_with_files(const bytes& image = demo_image().content)
{
    // The model shows later whether the kernel's tree came from this file. "cut.dtb" is the same
    // tree less its last byte, shorter than its header says.
    bytes tree = compile_devicetree(R"(model = "from a file";)", "/memreserve/ 0x41000000 0x1000;");
    return fat_disk({{"image.efi", image},
                     {"first", FIRST},
                     {"boot/second", SECOND},
                     {"tree.dtb", tree},
                     {"cut.dtb", bytes(tree.begin(), tree.end() - 1)}});
}

TEST(initrd, comes_from_the_device_path_unless_forbidden)
{
    // The same initrd is offered to both boots; only the command line differs.
    std::string provider = " -initrd " + temporary_file(FIRST);
    uefi_boot boot(edk2() + direct_kernel("") + provider);
    boot.expect_handover();
    EXPECT_TRUE(boot.initrd() == FIRST);
    EXPECT_THAT(boot.stub_messages(), HasSubstr("Loaded initrd from ORVEX_EFI_INITRD_MEDIA_GUID"));

    uefi_boot without(edk2() + direct_kernel("noinitrd") + provider);
    without.expect_handover();
    // No table at all, which is different from an empty initrd.
    EXPECT_FALSE(without.initrd());
}

TEST(files, two_initrds_are_joined_and_a_devicetree_reaches_the_kernel)
{
    // The initrds are joined in the order of their options, and the dtb option between them must
    // not disturb that. One path is bare and the other has forward slashes, which both firmwares'
    // file systems must be given in a form they accept.
    const char* options = "initrd=first dtb=tree.dtb initrd=/boot/second";
    for (bool under_edk2 : {true, false}) {
        uefi_boot boot((under_edk2 ? edk2() : u_boot()) + disk_with_files());
        under_edk2 ? boot.start_from_edk2_shell(options) : boot.start_from_u_boot(options);
        boot.expect_handover();
        EXPECT_TRUE(boot.initrd() == FIRST + SECOND);
        EXPECT_EQ(boot.view().text_property("/", "model"), "from a file");
    }
}

TEST(files, a_device_path_text_names_a_file)
{
    uefi_boot boot(edk2() + disk_with_files());
    // Pci(0x5,0x0) is the slot that fat_disk() fixes with addr=5, and the HD node must match the
    // partition QEMU generates. Changing the disk's options may require changing this text.
    boot.start_from_edk2_shell(
        R"(initrd=PciRoot(0x0)/Pci(0x5,0x0)/HD(1,MBR,0xBE1AFDFA,0x3F,0xFBFC1)/\boot\second)");
    boot.expect_handover();
    EXPECT_TRUE(boot.initrd() == SECOND);
}

TEST(files, a_truncated_devicetree_fails_the_boot_but_a_missing_initrd_does_not)
{
    // U-Boot returns to its prompt after a failed start, so both halves of the test can use one
    // machine.
    uefi_boot boot(u_boot() + disk_with_files());
    boot.start_from_u_boot("dtb=cut.dtb");
    boot.wait_for("Failed to update FDT");
    boot.wait_for("=> ");
    // The failure ends the stub, so these must be its last messages.
    EXPECT_THAT(boot.stub_messages(),
                EndsWith("ERROR: Truncated device tree! foo!\n"
                         "ERROR: Unable to construct new device tree.\n"
                         "ERROR: Failed to update FDT and exit boot services\n"));

    // Waiting for the prompt above keeps this from being typed too early. The disk is still known
    // from the first start, so there is no second scan.
    boot.type(
        "setenv bootargs initrd=missing; load virtio 0:1 44000000 image.efi; bootefi 44000000\n");
    boot.expect_handover();
    // The messages of both attempts are in the output by now, so this looks for a part of them.
    EXPECT_THAT(boot.stub_messages(), HasSubstr("ERROR: Failed to open file: missing\n"
                                                "ERROR: Failed to load initrd: 0x8000000e\n"));
    EXPECT_FALSE(boot.initrd());
}

TEST(files, a_directory_is_a_file_that_cannot_be_read)
{
    // The initrd is tried first and its failure only reported; the devicetree's failure then ends
    // the start. The prompt that follows shows that control went back to the firmware.
    for (bool under_edk2 : {true, false}) {
        uefi_boot boot((under_edk2 ? edk2() : u_boot()) + disk_with_files());
        const char* options = "initrd=boot dtb=boot";
        under_edk2 ? boot.start_from_edk2_shell(options) : boot.start_from_u_boot(options);
        boot.wait_for("Failed to update FDT");
        boot.wait_for(under_edk2 ? "Shell> " : "=> ");
        EXPECT_THAT(boot.stub_messages(),
                    EndsWith("ERROR: Failed to read file\n"
                             "ERROR: Failed to load initrd: 0x80000001\n"
                             "ERROR: Failed to read file\n"
                             "ERROR: Failed to load device tree!\n"
                             "ERROR: Failed to update FDT and exit boot services\n"));
    }
}

TEST(secure_boot, a_signed_image_starts_and_ignores_a_devicetree_file)
{
    // One throw-away key plays all three roles.
    std::string keys = temporary_path("keys");
    // The steps are chained with &&, so a failed one stops those after it. The certificate becomes
    // a signature list, which is signed once for each of the three variables, and the same key
    // signs the demo image.
    run_command(
        "mkdir " + keys + " && cd " + keys +
        " && openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=test -keyout key -out cert"
        " && cert-to-efi-sig-list cert list"
        " && for name in db KEK PK; do sign-efi-sig-list -k key -c cert $name list $name.auth; done"
        " && sbsign --key key --cert cert --output signed " +
        demo_image().path);

    // All boots with Secure Boot share this store: the first enrols the keys, and the later ones
    // find them there.
    std::string variables = new_variable_store();
    // This is the default path for removable media on 32-bit ARM, so the firmware starts the
    // program without any typing.
    file_set enrolment = {{"EFI/BOOT/BOOTARM.EFI", read_file("build/guest/enrol_keys.efi")}};
    for (std::string name : {"db.auth", "KEK.auth", "PK.auth"})
        enrolment[name] = read_file(keys + "/" + name);
    {
        // The block destroys this boot before the next one is given the same store.
        uefi_boot boot(edk2(variables) + fat_disk(enrolment));
        boot.wait_for("End of enrolment");
        ASSERT_THAT(boot.output(), HasSubstr("Keys enrolled"));
    }
    {
        uefi_boot boot(edk2(variables) +
                       fat_disk({{"EFI/BOOT/BOOTARM.EFI", demo_image().content}}));
        boot.wait_for("Access Denied");
        // The unsigned image is refused before any of its code runs, so the stub has said nothing.
        EXPECT_EQ(boot.stub_messages(), "");
    }

    // What -initrd gives is also a file on the image's own volume.
    std::string options = " -initrd " +
                          temporary_file(compile_devicetree(R"(model = "from a file";)")) +
                          direct_kernel("noinitrd dtb=initrd", keys + "/signed");
    // The control case: with a fresh store the same signed image and options do take the file's
    // tree, so the difference in the next boot comes from the enrolled keys.
    uefi_boot open(edk2() + options);
    open.expect_handover();
    EXPECT_EQ(open.view().text_property("/", "model"), "from a file");

    uefi_boot secure(edk2(variables) + options);
    secure.expect_handover();
    EXPECT_THAT(secure.stub_messages(), HasSubstr("UEFI Secure Boot is enabled.\n"
                                                  "ERROR: Ignoring DTB from command line.\n"
                                                  "Using DTB from configuration table\n"));
    EXPECT_NE(secure.view().text_property("/", "model"), "from a file");
}

// Must be constructed before the machine whose options name its socket, and serves one machine
// only.
struct software_tpm {
    std::string folder = temporary_path("tpm");

    // As a daemon it returns once its socket is ready. It ends with the machine that uses it.
    software_tpm()
    {
        run_command("mkdir " + folder +
                    " && swtpm socket --tpm2 --daemon --terminate --tpmstate dir=" + folder +
                    " --ctrl type=unixio,path=" + folder + "/socket >/dev/null 2>&1");
    }

    std::string options() const
    {
        return " -chardev socket,id=tpm,path=" + folder +
               "/socket -tpmdev emulator,id=tpm,chardev=tpm -device tpm-tis-device,tpmdev=tpm";
    }
};

// sha256 stays empty if the event has no such digest.
struct logged_event {
    uint32_t pcr;
    bytes sha256, data;
};

// Reads one crypto-agile event and moves past it.
logged_event take_event(const uefi_boot& boot, uint32_t& at)
{
    // Digest sizes by algorithm number. An unknown number makes at() throw, since without its size
    // the next event cannot be found.
    const std::map<uint32_t, uint32_t> digest_sizes = {{4, 20}, {11, 32}, {12, 48}, {13, 64}};
    logged_event event = {boot.word(at), {}, {}};
    uint32_t digests = boot.word(at + 8);
    // The fixed part is 12 bytes: PCR, event type, digest count. With one SHA-256 digest and 10
    // bytes of data, an event takes 12 + 34 + 4 + 10 = 60 bytes.
    for (at += 12; digests > 0; --digests) {
        // The number has only 16 bits; the rest of the word already belongs to the digest.
        uint32_t algorithm = boot.word(at) & 0xFFFF;
        if (algorithm == 11)
            event.sha256 = boot.read(at + 2, 32);
        at += 2 + digest_sizes.at(algorithm);
    }
    event.data = boot.read(at + 4, boot.word(at));
    at += 4 + event.data.size();
    return event;
}

void expect_measurement(const logged_event& event, uint32_t id, const std::string& text,
                        const bytes& measured)
{
    EXPECT_EQ(event.pcr, 9);
    // The data is an id, the text's length with its final zero, and the text. "Orvex initrd" has
    // 12 characters, so its length is 13 and the data 21 bytes.
    EXPECT_EQ(event.data,
              little_endian(id) + little_endian(text.size() + 1) + bytes_of(text) + bytes(1));
    // The digest is worked out again by openssl from what should have been measured, not taken
    // from the log.
    EXPECT_EQ(event.sha256, filter_through("openssl dgst -sha256 -binary", measured));
}

void expect_log_to_end_with(const uefi_boot& boot, std::u16string_view load_options)
{
    // The table starts with the log's size, a second size for the final events and a version byte,
    // so the log itself begins at offset 9.
    uint32_t copy = boot.table(EVENT_LOG_TABLE), log = copy + 9, end = log + boot.word(copy);
    ASSERT_EQ(boot.read(copy + 8, 1), bytes{2});
    logged_event last;
    // The first event has the older layout with a single digest: 32 bytes, the last 4 of them the
    // length of its data. take_event() cannot read it.
    uint32_t at = log + 32 + boot.word(log + 28);
    while (at < end)
        last = take_event(boot, at);
    // Landing exactly on the end shows that every event was split correctly; a wrong size would
    // overshoot.
    EXPECT_EQ(at, end);
    // The options are measured as UTF-16 with their terminator: "measure me" is 10 * 2 + 2 = 22
    // bytes.
    expect_measurement(last, 0x8F3B22ED, "LOADED_IMAGE::LoadOptions",
                       bytes_at(load_options.data(), load_options.size() * 2) + bytes(2));
}

TEST(tpm, edk2_logs_the_load_options_and_then_the_initrd)
{
    software_tpm tpm;
    uefi_boot boot(edk2() + tpm.options() + direct_kernel("measure me") + " -initrd " +
                   temporary_file(FIRST));
    boot.expect_handover();
    // With -initrd the firmware adds "initrd=initrd" to the options by itself, and that is
    // measured too.
    expect_log_to_end_with(boot, u"measure me initrd=initrd");
    EXPECT_THAT(boot.stub_messages(), HasSubstr("Measured initrd data into PCR 9\n"));

    // What was measured after the copy follows, in the final-events table, what the copy has.
    uint32_t next = boot.table("1E2ED096-30E2-4254-BD89-863BBEF82325") + 16 +
                    boot.word(boot.table(EVENT_LOG_TABLE) + 4);
    expect_measurement(take_event(boot, next), 0x8F3B22EC, "Orvex initrd", FIRST);
}

TEST(tpm, u_boot_logs_the_load_options)
{
    software_tpm tpm;
    uefi_boot boot(u_boot() + tpm.options() + disk_with_files());
    boot.start_from_u_boot("measure me");
    boot.expect_handover();
    expect_log_to_end_with(boot, u"measure me");
}

TEST(graphics, the_table_describes_the_mode_that_the_option_has_chosen)
{
    std::tuple<std::string, uint32_t, uint32_t> cases[] = {
        {"mode=0", 640, 480}, {"640x480-32", 640, 480}, {"auto", 1024, 768}, {"list", 800, 600}};
    // "list" stops to show the modes and waits for a key, so it alone needs typing.
    for (const auto& [wish, width, height] : cases) {
        uefi_boot boot(edk2() + " -device ramfb" + direct_kernel("video=efifb:" + wish));
        if (wish == "list") {
            boot.wait_for("Mode   1 * : Resolution 800x600-bgr");
            boot.wait_for("Press any key");
            // The key must end the wait: going on within 8 seconds shows that it was noticed.
            time_t pressed = time(nullptr);
            boot.type("k");
            boot.wait_for("Exiting boot services");
            EXPECT_LT(time(nullptr) - pressed, 8);
        }
        boot.expect_handover();
        uint32_t info = boot.table(FRAMEBUFFER_TABLE);
        // Width and height are 16-bit fields side by side, read here as one word: 1024 and 768
        // give 0x03000400. The depth of 32 bits follows in two bytes.
        EXPECT_EQ(boot.read(info + 0x12, 6),
                  little_endian(width | height << 16) + little_endian(32, 2))
            << wish;
        // Four bytes per pixel and no padding between lines: 640 * 480 * 4 = 1228800.
        EXPECT_EQ(boot.word(info + 0x1C), width * height * 4);
        EXPECT_NO_THROW(boot.read(boot.word(info + 0x18), width * height * 4));
    }
}

TEST(graphics, a_display_without_a_framebuffer_leaves_no_table)
{
    // The empty romfile leaves the card without an option ROM. It stays empty only because
    // direct_kernel() begins with a space.
    uefi_boot boot(edk2() + " -device virtio-gpu-pci,romfile=" + direct_kernel(""));
    boot.expect_handover();
    EXPECT_EQ(boot.table(FRAMEBUFFER_TABLE), 0);
}

TEST(random_seed, is_what_the_machine_s_generator_gave)
{
    // A source that repeats one byte makes the seed predictable, so it can be traced to this
    // device.
    std::string generator =
        " -object rng-random,id=source,filename=" + temporary_file(bytes(0x10000, 0x5E)) +
        " -device virtio-rng-pci,rng=source";
    for (bool under_edk2 : {true, false}) {
        uefi_boot boot(generator +
                       (under_edk2 ? edk2() + direct_kernel("") : u_boot() + disk_with_files()));
        if (!under_edk2)
            boot.start_from_u_boot("x");
        boot.expect_handover();
        // The table is a length word, 32, and then the seed: 36 bytes in all.
        EXPECT_EQ(boot.read(boot.table(SEED_TABLE), 36), little_endian(32) + bytes(32, 0x5E));
    }
}

} // namespace
