// The stub as it is compiled for ARM, on the least firmware that will do: for what neither the host
// (both ends of a 32-bit address space) nor QEMU's firmware (an old core) can offer.
#include <gtest/gtest.h>

#include "tests/boot/machines/simulated_core.h"
#include "tests/support/handover_view.h"

namespace {

constexpr uint32_t SYSTEM_TABLE = 0x60000000, BOOT_SERVICES = 0x60001000, CONSOLE = 0x60002000,
                   LOADED_IMAGE = 0x60003000, VOLUME = 0x60004000, OPTIONS = 0x60005000,
                   RESULTS = 0x60006000, RUNTIME_SERVICES = 0x60007000;
constexpr uint32_t UNSUPPORTED = 0x80000003, BUFFER_TOO_SMALL = 0x80000005, NOT_FOUND = 0x8000000E;

struct thumb_firmware : simulated_core {
    uint32_t next_service = 0x61000000, next_pool = 0x62000000;
    std::string console;

    void store(uint32_t address, uint32_t value) { write(address, little_endian(value)); }

    // The service is Thumb code: a no-op at which the answer is given, and "bx lr".
    void serve(uint32_t slot, std::function<uint32_t()> answer)
    {
        store(next_service, 0x477046C0);
        store(slot, next_service | 1);
        on_reaching[next_service] = [this, answer] { set(0, answer()); };
        next_service += 4;
    }

    // One that succeeds with a result through the given argument.
    void serve_result(uint32_t slot, int argument, std::function<uint32_t()> result)
    {
        serve(slot, [=, this] { return store(get(argument), result()), 0; });
    }

    // GetMemoryMap, with 64 MiB free from there.
    void serve_memory_map(uint32_t start)
    {
        serve(BOOT_SERVICES + 0x28, [=, this] {
            store(get(0), 40);
            store(get(3), 40);
            if (get(1) == 0)
                return BUFFER_TOO_SMALL;
            write(get(1), little_endian_words({7, 0, start, 0, 0, 0, 0x4000, 0, 0, 0}));
            return 0u;
        });
    }

    // One record serves as the file system, its root and every file, each of them a page long.
    void serve_files(std::function<bytes()> next_file)
    {
        serve_result(VOLUME + 8, 1, [] { return VOLUME; });                      // OpenVolume, Open
        serve(VOLUME + 12, [] { return 0; });                                    // Close
        serve(VOLUME + 20, [=, this] { return write(get(2), next_file()), 0; }); // Read
        serve(VOLUME + 36, [this] {                                              // GetInfo
            return write(get(3), bytes(8) + little_endian(4096, 8) + bytes(64)), 0;
        });
    }

    void set_load_options(std::u16string_view options)
    {
        uint32_t size = options.size() * 2;
        write(OPTIONS, bytes_at(options.data(), size));
        write(LOADED_IMAGE + 24, little_endian_words({size, OPTIONS}));
    }

    thumb_firmware(uint32_t main_id, int model) : simulated_core(main_id, model)
    {
        load(demo_image(), 0x50000000);
        write(SYSTEM_TABLE, bytes_of("IBI SYST"));
        store(SYSTEM_TABLE + 0x2C, CONSOLE);
        store(SYSTEM_TABLE + 0x3C, BOOT_SERVICES);
        store(address_of("firmware_system_table"), SYSTEM_TABLE);
        serve(CONSOLE + 4, [this] {
            for (uint32_t at = get(1); *memory(at) != 0; at += 2)
                console += char(*memory(at));
            return 0;
        });
        serve_result(BOOT_SERVICES + 0x2C, 2,
                     [this] { return next_pool += 0x1000; });  // AllocatePool
        serve(BOOT_SERVICES + 0xAC, [] { return NOT_FOUND; }); // LocateProtocol
        for (uint32_t offset : {0x20, 0x24, 0x30, 0x6C})       // pages, FreePool and tables
            serve(BOOT_SERVICES + offset, [] { return 0; });
    }
};

TEST(compiled_stub, an_armv5_core_with_thumb_firmware_is_turned_down_with_a_message)
{
    thumb_firmware firmware(0x41069265, UC_CPU_ARM_926);
    firmware.control["ID_MMFR0"] = 0x41069265; // it has none, and so gives its MIDR
    firmware.serve_result(BOOT_SERVICES + 0x58, 2, [] { return LOADED_IMAGE; }); // HandleProtocol
    firmware.serve_memory_map(0x4000);
    firmware.set_load_options(u"efi=debug video=efifb:800x600");

    EXPECT_EQ(firmware.call("stub_image_entry", {1, SYSTEM_TABLE}), UNSUPPORTED);
    EXPECT_EQ(firmware.console,
              "EFI stub: Booting Orvex Kernel...\r\n"
              "EFI stub: Free memory starts at 0x4000, setting kernel_base to 0x200000\r\n"
              "EFI stub: DEBUG: image addr == 0x208000, reserve_addr == 0x203000\r\n"
              "EFI stub: Entering in SVC mode with MMU disabled\r\n"
              "EFI stub: ERROR: This LPAE kernel is not supported by your CPU\r\n");
}

TEST(compiled_stub, files_gathered_at_address_0_survive_the_growth)
{
    thumb_firmware firmware(0x412FC0F1, UC_CPU_ARM_CORTEX_A15);
    uint32_t allocations = 0, files_read = 0;
    std::vector<uint32_t> freed;
    firmware.serve_result(BOOT_SERVICES + 0x20, 3, [&] { return 0x10000 * allocations++; });
    firmware.serve(BOOT_SERVICES + 0x24, [&] { return freed.push_back(firmware.get(0)), 0; });
    firmware.serve_result(BOOT_SERVICES + 0x58, 2, [] { return VOLUME; });
    firmware.serve_files([&] { return bytes(4096, ++files_read); });

    firmware.set_load_options(u"f=a f=b");
    // The option word is a length and a pointer.
    EXPECT_EQ(firmware.call("load_files_from_option",
                            {LOADED_IMAGE, 2, OPTIONS, ~0u, ~0u, RESULTS, RESULTS + 4}),
              0);
    EXPECT_EQ(firmware.read(RESULTS, 8), little_endian_words({0x10000, 8192}));
    EXPECT_TRUE(firmware.read(0x10000, 8192) == bytes(4096, 1) + bytes(4096, 2));
    EXPECT_EQ(freed, std::vector<uint32_t>{0});
}

TEST(compiled_stub, boots_where_memory_is_free_up_to_4_gib)
{
    bytes file = filter_through("dtc -I dtb -O dtb --space 4096",
                                compile_devicetree(R"(model = "from a file";)"));
    // The highest pages go to the new devicetree, or to the file that it is made from.
    for (auto [options, model] : {std::pair{u"", "(absent)"}, {u"dtb=t", "from a file"}}) {
        thumb_firmware firmware(0x412FC0F1, UC_CPU_ARM_CORTEX_A15);
        firmware.control.insert({{"ID_MMFR0", 5}, {"CTR", 0x84448004}});
        uint64_t free_end = uint64_t{1} << 32;
        firmware.serve(BOOT_SERVICES + 0x20, [&] { // AllocatePages
            if (firmware.get(0) == 1) {            // AllocateMaxAddress
                uint64_t highest = firmware.word(firmware.get(3));
                free_end = std::min(free_end, highest + 1) - firmware.get(2) * 0x1000;
                firmware.store(firmware.get(3), free_end);
            }
            return 0;
        });
        firmware.serve_memory_map(0xFC000000);
        firmware.serve_result(BOOT_SERVICES + 0x58, 2, // HandleProtocol; the image's handle is 1
                              [&] { return firmware.get(0) == 1 ? LOADED_IMAGE : VOLUME; });
        firmware.serve_files([&] { return file; });
        firmware.store(SYSTEM_TABLE + 0x38, RUNTIME_SERVICES);
        // LocateHandle, LocateDevicePath and GetVariable; ExitBootServices and SetVirtualAddressMap
        for (uint32_t slot : {BOOT_SERVICES + 0x64, BOOT_SERVICES + 0x68, RUNTIME_SERVICES + 0x30})
            firmware.serve(slot, [] { return NOT_FOUND; });
        for (uint32_t slot : {BOOT_SERVICES + 0x80, RUNTIME_SERVICES + 0x28})
            firmware.serve(slot, [] { return 0; });
        firmware.set_load_options(options);

        firmware.on_reaching[0xFC008000] = [&] { firmware.stop(); };
        firmware.call("stub_image_entry", {1, SYSTEM_TABLE});
        ASSERT_EQ(firmware.get(PC), 0xFC008000) << firmware.console;
        handover_view view = {[&](uint32_t at, uint32_t size) { return firmware.read(at, size); },
                              firmware.get(2)};
        EXPECT_EQ(view.devicetree_address, 0xFFDFF000);
        EXPECT_EQ(view.text_property("/", "model"), model);
        EXPECT_EQ(view.chosen_number("orvex,uefi-mmap-size", 4), 40);
    }
}

} // namespace
