// The boot-loader path and the second entry, in QEMU.
#include "tests/boot/demo_boot.h"
#include "tests/guest/guest.h"

namespace {

// The U-Boot test types the same number at the prompt, so the two must change together.
constexpr uint32_t MACHINE = 0x183;
constexpr uint32_t RAM = 0x40000000;   // of the "virt" board
constexpr uint32_t LOADER = 0x7000000; // from the start of RAM
constexpr uint32_t PARAMETERS = 0x7100000;

// The guest program is both loaded and started at this address. Its parameters are three words to
// hand over, then the address to enter and the processor mode to enter it in.
std::string enter(uint32_t loader_address, const std::vector<uint32_t>& parameters)
{
    return load_at(loader_address, guest_program("loader", parameters)) + start_at(loader_address);
}

std::string boot_loader(const board& machine, const boot_image& image, uint32_t address,
                        uint32_t mode = SUPERVISOR)
{
    return load_at(address, image.content) +
           enter(machine.ram_start + LOADER,
                 {0xBAD, MACHINE, machine.ram_start + PARAMETERS, address, mode});
}

// QEMU puts a devicetree into the first MiB of this board's RAM, and lets nothing else be loaded
// there. To have an image in the kernel's way, the RAM base is moved up.
constexpr uint32_t HIGHER_BASE = RAM + 0x200000;

// Goes where boot_loader() tells the image to look for its parameters. The memory begins one byte
// past a MiB boundary, so the first whole MiB is at 0x40200000, which is HIGHER_BASE, and the
// kernel is expected at 0x40208000.
std::string higher_base()
{
    return load_at(
        RAM + PARAMETERS,
        compile_devicetree(R"(memory { device_type = "memory"; reg = <0x40100001 0x7000000>; };)"));
}

void expect_neutral_hyp_state(const demo_boot& boot)
{
    for (const char* name : {"control", "hcr", "hstr"})
        EXPECT_EQ(boot.reported(name), 0) << name;
    // Bits 10 and 11 would trap floating-point and SIMD instructions into Hyp mode.
    EXPECT_EQ(boot.reported("hcptr") & 0xC00, 0);
    EXPECT_EQ(boot.reported("hdcr"), 2);
    EXPECT_EQ(boot.reported("vpidr") >> 16 & 0xF, 0xF);
    EXPECT_EQ(boot.reported("vmpidr"), 0x80000000);
    // Of the masked bits, the MMU (0), the data cache (2) and the two rules that make writable
    // memory non-executable (19 and 20) must be off. The CP15 barrier instructions (5) must be on.
    EXPECT_EQ(boot.reported("sctlr") & 0x180025, 0x20);
}

TEST(loader_path, boots_on_every_core_in_place_and_moved)
{
    for (const char* cpu : {"sa1100", "ti925t", "arm926", "arm946", "pxa255", "arm1136", "arm1176",
                            "cortex-r5", "cortex-a9"}) {
        // RAM starts at 0 on this board and the kernel belongs at 0x8000. The first address is
        // clear of it; from the second the image has to move out of the kernel's way.
        for (uint32_t address : {0x1000000, 0x8000}) {
            demo_boot boot(versatile(cpu), boot_loader(versatile(cpu), demo_image(), address));
            boot.expect_kernel(SUPERVISOR, MACHINE);
            EXPECT_EQ(boot.reported("address"), 0x8000);
            EXPECT_EQ(boot.reported("r2"), PARAMETERS);
            // These bits mask IRQ and FIQ.
            EXPECT_EQ(boot.reported("cpsr") & 0xC0, 0xC0);
        }
    }
}

TEST(loader_path, boots_from_its_link_address_and_from_an_odd_word)
{
    // 0x7004 is aligned to a word but to nothing larger, so code that assumed an aligned load
    // address would fail here.
    for (uint32_t address : {0x0, 0x7004}) {
        demo_boot boot(versatile("arm926"),
                       boot_loader(versatile("arm926"), demo_image(), address));
        boot.expect_kernel(SUPERVISOR, MACHINE);
    }
}

TEST(loader_path, any_privileged_mode_ends_in_supervisor_mode_with_the_boot_registers)
{
    // The bare numbers are IRQ, abort and undefined mode.
    for (uint32_t mode : {FIQ, SYSTEM, 0x12u, 0x17u, 0x1Bu}) {
        demo_boot boot(virt(), boot_loader(virt(), demo_image(), RAM + 0x1000000, mode));
        boot.expect_kernel(SUPERVISOR, MACHINE);
        EXPECT_EQ(boot.reported("r2"), RAM + PARAMETERS);
        EXPECT_EQ(boot.reported("cpsr") & 0xC0, 0xC0);
    }
}

TEST(loader_path, user_mode_and_no_other_asks_the_debug_agent)
{
    // The loader program is put at address 0, where it covers the exception vectors, so a
    // supervisor call made by the image lands in it. start_at() adds no option for 0, as the
    // processor starts there by itself.
    for (uint32_t mode : {USER, SYSTEM}) {
        demo_boot boot(versatile("arm926"),
                       load_at(0x1000000, demo_image().content) +
                           enter(0, {0, MACHINE, PARAMETERS, 0x1000000, mode}));
        boot.expect_kernel(SUPERVISOR, MACHINE);
        EXPECT_EQ(boot.reported("r2"), PARAMETERS);
        // In user mode the record shows one call, the value 0x17 and the instruction 0xEF123456,
        // which is the ARM semihosting call. In system mode the record must still be zero.
        EXPECT_EQ(boot.read(GUEST_RESULTS, 12),
                  mode == USER ? little_endian_words({1, 0x17, 0xEF123456}) : bytes(12));
    }
}

TEST(loader_path, hyp_mode_is_given_back_to_the_kernel_in_place_and_moved)
{
    // Large enough to be unpacked over the whole of the loaded copy.
    bytes kernel = demo_kernel(bytes(0x40000, 0xFF));
    boot_image image = make_image(kernel);
    uint32_t payload = HIGHER_BASE + 0x8000, in_place = RAM + 0x100000;
    // The moved copy lies behind the unpacked kernel, with the 32-byte line that holds
    // startup_resume on a multiple of 256. For a kernel of 0x41234 bytes, 0x40208000 + 0x41234 +
    // 0x900 is 0x40249B34, rounded down to 0x40249B00; the offset of that line is then taken off
    // to get the start of the copy.
    uint32_t moved_start =
        ((payload + kernel.size() + 0x900) & ~0xFF) - (image["startup_resume"] & ~31);
    board machine = virt("virtualization=on");
    for (auto [address, start_of_copy] : {std::pair{in_place, in_place}, {payload, moved_start}}) {
        demo_boot boot(machine, boot_loader(machine, image, address, HYP) + higher_base());
        boot.expect_kernel(HYP, MACHINE, kernel);
        EXPECT_EQ(boot.reported("address"), payload);
        // The vector table belongs to the start-up, so its address shows where the start-up was
        // running at the handover.
        EXPECT_EQ(boot.reported("hvbar"), start_of_copy + image["handover_hyp_vector_table"]);
        // In Hyp mode asynchronous aborts (bit 8) are expected to be masked along with IRQ and
        // FIQ.
        EXPECT_EQ(boot.reported("cpsr") & 0x1C0, 0x1C0);
        expect_neutral_hyp_state(boot);
    }
}

TEST(loader_path, the_gicv3_hypervisor_interface_is_left_usable_and_off)
{
    board machine = virt("virtualization=on,gic-version=3", "max");
    demo_boot boot(machine, boot_loader(machine, demo_image(), RAM + 0x1000000, HYP));
    boot.expect_kernel(HYP, MACHINE);
    // Bit 0 turns on the system register interface, and bit 3 lets lower modes turn on their own.
    EXPECT_EQ(boot.reported("icc_hsre") & 9, 9);
    EXPECT_EQ(boot.reported("ich_hcr"), 0);
}

TEST(loader_path, code_outside_the_cached_window_stays_executable_across_a_mib_boundary)
{
    // The boundary falls between the start-up's first byte and the code that builds the table.
    uint32_t address = RAM + 0x100000 + 0x100000 - demo_image()["caches_enable"];
    // Rounding down to 32 bytes puts caches_enable on the boundary or at most 31 bytes below it.
    // If its offset were 0x64, the image would go to 0x401FFF80 and the routine to 0x401FFFE4. The
    // RAM declared here starts at 0x41000000, well above the image.
    demo_boot boot(virt(), boot_loader(virt(), demo_image(), address & ~31) +
                               load_at(RAM + PARAMETERS, compile_devicetree(R"(
        memory { device_type = "memory"; reg = <0x41000000 0x1000000>; };)")));
    boot.expect_kernel(SUPERVISOR, MACHINE);
    EXPECT_EQ(boot.reported("address"), RAM + 0x1008000);
}

TEST(loader_path, a_kernel_of_15_mib_is_unpacked_over_the_place_of_its_image)
{
    bytes kernel = demo_kernel(sample_data(15 << 20));
    // Counted from 0x40008000, a kernel of 15 MiB reaches past 0x40F00000 and so runs over the
    // image at 0x40800000.
    demo_boot boot(virt(), boot_loader(virt(), make_image(kernel), RAM + 0x800000));
    boot.expect_kernel(SUPERVISOR, MACHINE, kernel);
}

TEST(loader_path, u_boot_starts_it_from_its_prompt)
{
    // No start address is given, as the firmware runs first. The image is put at 0x41000000, the
    // address that bootz is given below.
    demo_boot boot(virt(), "-bios /usr/lib/u-boot/qemu_arm/u-boot.bin" +
                               load_at(RAM + 0x1000000, demo_image().content));
    // The countdown must be running before anything is typed; the newline that begins the typed
    // text then stops it.
    boot.wait_for("Hit any key");
    boot.type(
        "\nsetenv machid 183; setenv bootargs from-the-prompt; bootz 41000000 - $fdtcontroladdr\n");
    boot.expect_kernel(SUPERVISOR, MACHINE);
    EXPECT_THAT(boot.output(), testing::ContainsRegex("bootargs +\"from-the-prompt\""));
}

TEST(hyp_stub, serves_its_three_kinds_of_call)
{
    const boot_image& image = demo_image();
    // The vectors are taken from a second copy of the image, so their address differs from that of
    // the first copy's own table and shows that the new ones were really installed.
    uint32_t first = RAM + 0x1000000, vectors = RAM + 0x2000000 + image["hyp_vector_table"];
    bytes program = guest_program("hypercalls", {first + image["prepare_hyp_mode"],
                                                 first + image["hyp_call_load_vectors"],
                                                 first + image["hyp_call_jump"], vectors});
    demo_boot boot(virt("virtualization=on"),
                   load_at(first, image.content) + load_at(RAM + 0x2000000, image.content) +
                       load_at(RAM + LOADER, program) + start_at(RAM + LOADER));
    // The results are complete once the program has ended; the RAM file can still be read then.
    ASSERT_EQ(boot.wait_for_exit(), 0);
    uint32_t results = RAM + LOADER + GUEST_RESULTS;
    EXPECT_EQ(boot.read(results, 16), little_endian_words({0x0BADCA11, 0x77, 0, vectors}));
    EXPECT_EQ(boot.word(results + 16) & 0x1F, HYP);
    EXPECT_EQ(boot.word(results + 20), vectors);
}

TEST(second_entry, with_the_mmu_off_it_turns_on_caches_of_its_own)
{
    const boot_image& image = demo_image();
    // The caller picks the payload address at this entry, so it is expected back exactly as given.
    uint32_t address = RAM + 0x3000000, payload = RAM + 0x408000;
    for (uint32_t mode : {SUPERVISOR, HYP}) {
        demo_boot boot(
            virt(mode == HYP ? "virtualization=on" : ""),
            load_at(address, image.content) +
                enter(RAM + LOADER, {payload, RAM + PARAMETERS, 100,
                                     address + image["startup_after_boot_services"], mode}));
        // No machine number is passed at this entry, and the kernel is to see all ones in its
        // place.
        boot.expect_kernel(mode, 0xFFFFFFFF);
        EXPECT_EQ(boot.reported("address"), payload);
        EXPECT_EQ(boot.reported("r2"), RAM + PARAMETERS);
        EXPECT_EQ(boot.reported("cpsr") & 0xC0, mode == HYP ? 0xC0 : 0);
        // The translation table lies 16 KiB below the kernel and has a word for each MiB. Entry
        // 0x404 describes 0x40400000, where the kernel is: the section's base in the upper bits,
        // and below it 0xC0E, a section with full access that is cacheable and bufferable.
        EXPECT_EQ(boot.word(payload - 0x4000 + 0x404 * 4), 0x40400C0E);
        if (mode == HYP) {
            expect_neutral_hyp_state(boot);
            EXPECT_EQ(boot.reported("hvbar"), address + image["handover_hyp_vector_table"]);
        }
    }
}

} // namespace
