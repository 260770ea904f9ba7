/*
 * Puts together QEMU options for a firmware, a disk and a kernel, types at the firmware's console,
 * and reads from guest memory what the kernel was handed. The option functions return strings that
 * begin with a space, so that callers can join them. After construction a boot from disk needs one
 * of the start functions, then expect_handover(); only then do view(), table() and initrd() have
 * reported registers to start from. table() finds firmware tables through the view's devicetree
 * and memory map, and the other checks build on it.
 */
#include "tests/boot/uefi_boot.h"

#include <filesystem>

namespace {

const std::string EDK2_FILES = "/usr/share/AAVMF/AAVMF32";

} // namespace

std::string new_variable_store()
{
    // The installed file is only a template. Each store is a private, writable copy, and passing
    // the same path to a later boot keeps the variables.
    std::string path = temporary_path("variables");
    run_command("cp --sparse=always " + EDK2_FILES + "_VARS.fd " + path);
    return path;
}

std::string edk2(const std::string& variable_store)
{
    // The order matters: the first flash drive holds the firmware's code, the second its
    // variables.
    return " -drive if=pflash,format=raw,readonly=on,file=" + EDK2_FILES +
           "_CODE.fd -drive if=pflash,format=raw,file=" +
           (variable_store.empty() ? new_variable_store() : variable_store) +
           " -boot menu=on,splash-time=0";
}

std::string u_boot()
{
    return " -bios /usr/lib/u-boot/qemu_arm/u-boot.bin";
}

std::string direct_kernel(const std::string& command_line, const std::string& image)
{
    // The single quotes keep the command line together, so it must not contain one itself.
    return " -kernel " + image + " -append '" + command_line + "'";
}

std::string fat_disk(const file_set& files)
{
    std::filesystem::path folder = temporary_path("files");
    for (const auto& [name, content] : files) {
        // A name may include folders, such as "boot/second".
        std::filesystem::create_directories((folder / name).parent_path());
        write_file(folder / name, content);
    }
    // QEMU presents the folder as a FAT disk. The fixed slot, addr=5, is part of the device path
    // that a test spells out.
    return " -drive if=none,id=disk,format=raw,readonly=on,file=fat:" + folder.string() +
           " -device virtio-blk-pci,drive=disk,addr=5";
}

void uefi_boot::start_from_u_boot(const std::string& command_line)
{
    // The key must arrive during the countdown, or U-Boot goes on to its own boot command. A
    // semicolon in the command line would end the setenv.
    wait_for("Hit any key");
    type("\n");
    wait_for("=> ");
    type("setenv bootargs " + command_line +
         "; virtio scan; load virtio 0:1 44000000 image.efi; bootefi 44000000\n");
}

void uefi_boot::start_from_edk2_shell(const std::string& command_line)
{
    wait_for("startup.nsh");
    type("\r");
    wait_for("Shell> ");
    type("fs0:image.efi " + command_line + "\r");
}

handover_view uefi_boot::view() const
{
    // The reader captures this boot, so a view must not outlive it.
    return {[this](uint32_t address, uint32_t size) { return read(address, size); },
            reported("r2")};
}

void uefi_boot::expect_handover(uint32_t mode)
{
    expect_kernel(mode, 0xFFFFFFFF);
    EXPECT_THAT(view().problems(table(MEMORY_MAP_TABLE)), testing::IsEmpty());
    // The kernel sits 0x8000 into a 2 MiB block, as 0x40208000 does.
    EXPECT_EQ(reported("address") % 0x200000, 0x8000);
    EXPECT_TRUE(view().is_held(reported("address") - 0x5000, 0x2000000));
    EXPECT_EQ(read(table(MEMRESERVE_TABLE), 16), bytes(16));

    // Both firmwares run the stub with the MMU and the data cache on, to the end.
    uint32_t state = table(PROCESSOR_STATE_TABLE);
    // Two pairs of status and control words, 8 bytes apart, one for each moment.
    for (uint32_t moment : {state, state + 8}) {
        EXPECT_EQ(word(moment) & 0x1F, mode);
        EXPECT_EQ(word(moment + 4) & 5, 5);
    }
    // The kernel starts with the last recorded control value, less the MMU, data cache and bit 30.
    EXPECT_EQ(reported("control"), word(state + 12) & ~0x40000005);
}

uint32_t uefi_boot::table(std::string_view guid) const
{
    uint32_t system_table = view().chosen_number("orvex,uefi-system-table", 8);
    uint32_t count = word(system_table + 0x40), pointer = word(system_table + 0x44),
             entry = pointer;

    // The firmware has converted this pointer, so finding the tables proves that it took our map.
    for (const mapped_range& range : view().memory_map()) {
        // The unsigned difference wraps for a pointer below the range, so one comparison checks
        // both ends. A pointer 0x40 into a range is read 0x40 past its physical start.
        if (range.is_runtime && pointer - range.virtual_start < range.size)
            entry = pointer - range.virtual_start + range.physical_start;
    }
    // An entry is a GUID of 16 bytes and a 4-byte pointer.
    for (; count > 0; --count, entry += 20) {
        if (guid_text(read(entry, 16).data()) == guid)
            return word(entry + 16);
    }
    return 0;
}

std::optional<bytes> uefi_boot::initrd() const
{
    uint32_t location = table(INITRD_TABLE);
    if (location == 0)
        return std::nullopt;
    // The memory must be held, or the kernel could reuse it before reading the initrd.
    EXPECT_TRUE(view().is_held(word(location), word(location + 4)));
    return read(word(location), word(location + 4));
}

std::string uefi_boot::stub_messages() const
{
    std::string messages;
    // The group takes in the line's end, so successive messages can be compared as one text.
    std::regex message("EFI stub: (.*\n)");
    for (std::sregex_iterator at(output().begin(), output().end(), message), end; at != end; ++at)
        messages += (*at)[1];
    return messages;
}
