#include "uefi/core/handover.h"

#include "tests/host/stub_test.h"
#include "uefi/core/devicetree.h"
#include "uefi/core/exit_boot_services.h"
#include "uefi/core/pci_bus_master.h"

namespace {

const std::string EXITING = "Exiting boot services...";
const std::string NOT_CONSTRUCTED = "ERROR: Unable to construct new device tree.";
const std::string GIVING_UP = "ERROR: Failed to update FDT and exit boot services";
constexpr uint64_t V = 0x20000000;

void give_devicetree(fake_firmware& firmware, const bytes& tree)
{
    firmware.set_table(EFI_DTB_TABLE_GUID, firmware.memory.place(tree));
}

EFI_STATUS hand_over(fake_firmware& firmware)
{
    return build_devicetree_and_enter_kernel(firmware.image_handle, firmware.image, 0, "");
}

std::vector<uint64_t> runtime_addresses(const fake_firmware& firmware)
{
    std::vector<uint64_t> addresses;
    for (const mapped_range& range : firmware.handover().memory_map()) {
        if (range.is_runtime)
            addresses.push_back(range.virtual_start);
    }
    return addresses;
}

TEST(handover, the_firmware_tree_is_passed_on_packed_and_without_reservations)
{
    bytes tree = compile_devicetree(R"(model = "board"; chosen { bootargs = "theirs"; };)",
                                    "/memreserve/ 1 2; /memreserve/ 3 4; /memreserve/ 5 6;");
    for (auto [options, bootargs] : {std::pair{u"", "theirs"}, {u"ours=€", "ours=€"}}) {
        checked_firmware firmware;
        give_devicetree(firmware, tree);
        firmware.set_load_options(options);
        ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
        handover_view view = firmware.handover();
        EXPECT_THAT(view.problems(firmware.table(MEMORY_MAP_TABLE)), IsEmpty());
        EXPECT_EQ(view.text_property("/", "model"), "board");
        EXPECT_EQ(view.text_property("/chosen", "bootargs"), bootargs);
        EXPECT_LT(firmware.kernel->devicetree_size, 512);
        EXPECT_THAT(firmware.console(),
                    EndsWith(messages({"Using DTB from configuration table", EXITING})));
    }
}

TEST(handover, a_bad_firmware_tree_is_replaced_by_an_empty_one)
{
    checked_firmware firmware;
    give_devicetree(firmware, bytes(64, 0x11));
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    EXPECT_THAT(
        firmware.console(),
        EndsWith(messages({"ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...",
                           "Generating empty DTB", EXITING})));
    handover_view view = firmware.handover();
    EXPECT_THAT(view.problems(firmware.table(MEMORY_MAP_TABLE)), IsEmpty());
    EXPECT_EQ(view.property("/", "#address-cells"), (bytes{0, 0, 0, 2}));
    EXPECT_EQ(view.property("/", "#size-cells"), (bytes{0, 0, 0, 2}));
    EXPECT_EQ(view.text_property("/chosen", "bootargs"), "(absent)");
}

TEST(handover, a_file_is_taken_only_while_secure_boot_is_known_to_be_off)
{
    const std::string ignoring = "ERROR: Ignoring DTB from command line.";
    const std::string from_table = "Using DTB from configuration table";
    struct {
        bytes secure_boot;
        const char* model;
        std::string console;
        const char16_t* options = u"x -- mydtb=t";
    } cases[] = {
        {{0}, "file", messages({"Using DTB from command line", EXITING})},
        {{1}, "table", messages({"UEFI Secure Boot is enabled.", ignoring, from_table, EXITING})},
        {{1}, "table", messages({"UEFI Secure Boot is enabled.", from_table, EXITING}), u"dtb t"},
        {{0, 0},
         "table",
         messages({"ERROR: Could not determine UEFI Secure Boot status.", ignoring, from_table,
                   EXITING})},
    };
    for (const auto& row : cases) {
        checked_firmware firmware;
        fake_volume volume;
        volume.files[u"t"] = {compile_devicetree(R"(model = "file";)")};
        give_devicetree(firmware, compile_devicetree(R"(model = "table";)"));
        firmware.variables[u"SecureBoot"] = {EFI_GLOBAL_VARIABLE, row.secure_boot};
        firmware.set_load_options(row.options);
        ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
        EXPECT_EQ(firmware.handover().text_property("/", "model"), row.model);
        EXPECT_THAT(firmware.console(), EndsWith(row.console));
    }
}

TEST(handover, a_failure_says_why_and_releases_everything)
{
    const std::string from_file = messages({"Using DTB from command line", EXITING});
    bytes tree = compile_devicetree("");
    bytes huge = compile_devicetree("big = /incbin/(\"" + temporary_file(bytes(0x200000)) + "\");");
    bytes endless_reservations = tree;
    endless_reservations[19] = tree.size() - 8; // the low byte of the list's offset
    struct {
        bytes file;
        failing_call failure;
        std::string console;
        EFI_STATUS status = EFI_LOAD_ERROR;
    } cases[] = {
        {tree, {"GetMemoryMap"}, messages({"ERROR: Unable to retrieve UEFI memory map."})},
        {tree,
         {"AllocatePool"},
         messages({"ERROR: Unable to retrieve UEFI memory map."}),
         EFI_DEVICE_ERROR},
        {tree,
         {"Read"},
         messages({"ERROR: Failed to read file", "ERROR: Failed to load device tree!"})},
        {tree,
         {"AllocatePages", 2}, // the new tree, after the file
         from_file + messages({"ERROR: Unable to allocate memory for new device tree."})},
        {bytes(3),
         {},
         from_file + messages({"ERROR: Device Tree header not valid!", NOT_CONSTRUCTED})},
        {bytes(tree.begin(), tree.end() - 1),
         {},
         from_file + messages({"ERROR: Truncated device tree! foo!", NOT_CONSTRUCTED})},
        {huge, {}, from_file + messages({NOT_CONSTRUCTED})},
        {endless_reservations, {}, from_file + messages({NOT_CONSTRUCTED})},
        {tree,
         {"GetMemoryMap", 3}, // the final map, after two probes
         from_file + messages({"ERROR: Exit boot services failed."})},
    };
    for (const auto& row : cases) {
        checked_firmware firmware;
        fake_volume volume;
        volume.files[u"t"] = {row.file};
        firmware.set_load_options(u"dtb=t");
        row.failure.plan(firmware);
        EXPECT_EQ(hand_over(firmware), row.status);
        EXPECT_EQ(firmware.console(), row.console + messages({GIVING_UP}));
        EXPECT_TRUE(firmware.holds_nothing() && firmware.tables().empty()) << row.console;
    }
}

TEST(exit_boot_services, a_stale_key_is_retried_with_the_new_map)
{
    checked_firmware firmware;
    firmware.stale_map_keys = 1;
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    EXPECT_EQ(firmware.handover().memory_map().size(), firmware.memory.memory_map().size());
    EXPECT_THAT(runtime_addresses(firmware), ElementsAre(V, V + 0x13000));
    EXPECT_EQ(firmware.virtual_map->size(), 2);
    EXPECT_THAT(std::vector(firmware.calls.end() - 4, firmware.calls.end()),
                ElementsAre("ExitBootServices", "GetMemoryMap", "ExitBootServices",
                            "SetVirtualAddressMap"));
}

TEST(exit_boot_services, a_second_stale_key_ends_the_boot_with_the_map_still_published)
{
    checked_firmware firmware;
    fake_display display({make_mode(800, 600)});
    firmware.stale_map_keys = 2;
    EXPECT_EQ(firmware.boot(), EFI_LOAD_ERROR);
    EXPECT_EQ(firmware.count("ExitBootServices"), 2);
    EXPECT_THAT(firmware.console(),
                EndsWith(messages({EXITING, "ERROR: Exit boot services failed.", GIVING_UP})));
    EXPECT_TRUE(firmware.table(PROCESSOR_STATE_TABLE) && firmware.table(MEMRESERVE_TABLE) &&
                firmware.table(MEMORY_MAP_TABLE));
    EXPECT_EQ(firmware.memory.pool.size(), 4); // those three and the command line
    EXPECT_THAT(firmware.memory.pages, IsEmpty());
}

TEST(exit_boot_services, only_a_stale_key_is_retried)
{
    checked_firmware firmware;
    firmware.fail("ExitBootServices");
    EXPECT_EQ(firmware.boot(), EFI_LOAD_ERROR);
    EXPECT_EQ(firmware.count("ExitBootServices"), 1);
}

TEST(exit_boot_services, a_tree_without_its_placeholders_stops_the_exit)
{
    for (const char* root : {"", "chosen { orvex,uefi-mmap-start = <0>; };"}) {
        checked_firmware firmware;
        exit_callback_context context;
        ASSERT_EQ(allocate_runtime_map_buffer(context.runtime), EFI_SUCCESS);
        context.new_devicetree = address_of(firmware.memory.place(compile_devicetree(root)));
        EXPECT_EQ(leave_boot_services(firmware.image_handle, context, patch_memory_map_properties),
                  EFI_LOAD_ERROR);
        EXPECT_FALSE(firmware.exited);
        EXPECT_THAT(firmware.tables(), IsEmpty());
        EXPECT_EQ(firmware.memory.pool.size(), 1);
    }
}

TEST(runtime_map, ranges_keep_their_offset_and_large_aligned_ones_their_alignment)
{
    checked_firmware firmware;
    auto runtime = [](uint64_t start, uint64_t pages) {
        return EFI_MEMORY_DESCRIPTOR{EfiRuntimeServicesData, start, 0, pages, EFI_MEMORY_RUNTIME};
    };
    firmware.memory.ranges = {runtime(0x200000, 512),     runtime(0x605000, 3),
                              firmware.memory.ranges[1],  runtime(0x50010000, 1),
                              runtime(0x150200000, 1024), runtime(0x160000000, 1),
                              runtime(0x160010000, 512),  runtime(0x17000F000, 2),
                              runtime(0x170020000, 1),    runtime(0x170200000, 512)};
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    std::vector<uint64_t> expected = {V,
                                      V + 0x205000,
                                      V + 0x210000,
                                      V + 0x400000,
                                      V + 0x800000,
                                      V + 0x810000,
                                      V + 0xA1F000,
                                      V + 0xA30000,
                                      V + 0xC00000};
    EXPECT_EQ(runtime_addresses(firmware), expected);
    ASSERT_EQ(firmware.virtual_map->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(firmware.virtual_map->at(i).VirtualStart, expected[i]);
}

TEST(runtime_map, the_kernel_can_tell_when_there_is_none)
{
    {
        checked_firmware firmware;
        firmware.set_load_options(u"efi=novamap");
        ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
        EXPECT_THAT(runtime_addresses(firmware), ElementsAre(0x09010000, 0x50003000));
        EXPECT_EQ(firmware.count("SetVirtualAddressMap"), 0);
    }
    checked_firmware firmware;
    firmware.fail("SetVirtualAddressMap");
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    EXPECT_THAT(runtime_addresses(firmware), ElementsAre(UINT64_MAX, UINT64_MAX));
    for (const mapped_range& range : firmware.handover().memory_map())
        EXPECT_TRUE(range.is_runtime || range.virtual_start == 0) << hex(range.physical_start);
    EXPECT_THAT(firmware.console(), EndsWith(messages({EXITING})));
}

TEST(runtime_map, an_empty_one_is_still_installed)
{
    checked_firmware firmware;
    firmware.memory.ranges = {firmware.memory.ranges[1]};
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    EXPECT_THAT(firmware.virtual_map, testing::Optional(IsEmpty()));
}

TEST(runtime_map, more_ranges_than_it_holds_fail_the_exit)
{
    for (auto [ranges, status] : {std::pair{3, EFI_SUCCESS}, {4, EFI_LOAD_ERROR}}) {
        checked_firmware firmware;
        exit_callback_context context;
        ASSERT_EQ(allocate_runtime_map_buffer(context.runtime), EFI_SUCCESS);
        void* tree = firmware.memory.place(bytes(NEW_DEVICETREE_SIZE));
        ASSERT_TRUE(build_devicetree(tree, {}, ""));
        context.new_devicetree = address_of(tree);

        firmware.memory.ranges.assign(ranges, firmware.memory.ranges.front());
        EXPECT_EQ(leave_boot_services(firmware.image_handle, context, patch_memory_map_properties),
                  status);
        EXPECT_EQ(firmware.exited, status == EFI_SUCCESS);
        context.runtime.runtime_descriptors.leave_to_kernel();
    }
}

TEST(pci, devices_behind_bridges_are_disconnected_and_bridges_stop_mastering)
{
    checked_firmware firmware;
    fake_pci_device root_bridge(0, 0x0604, 0x0107), on_bus_0(0, 0x0200, 6), vga(1, 0x0300, 6),
        card(1, 0x0200, 6), far_bridge(1, 0x0604, 4), idle_bridge(0, 0x0604, 3);
    firmware.install_protocol(firmware.new_handle(), EFI_PCI_IO_PROTOCOL_GUID, nullptr);
    stop_bridge_bus_mastering();

    EXPECT_THAT(firmware.disconnected, ElementsAre(card.handle, far_bridge.handle));
    EXPECT_EQ(root_bridge.command, 0x0103);
    EXPECT_EQ(far_bridge.command, 0);
    EXPECT_EQ(firmware.count("Pci.Write"), 2);
    auto first_write = std::find(firmware.calls.begin(), firmware.calls.end(), "Pci.Write");
    EXPECT_EQ(std::count(first_write, firmware.calls.end(), "DisconnectController"), 0);
    EXPECT_TRUE(firmware.holds_nothing() && firmware.console().empty());
}

TEST(pci, failures_are_reported_and_passed_over)
{
    const std::string no_handles = messages({"ERROR: Failed to locate PCI I/O handles'"});
    struct {
        failing_call failure;
        std::string console;
        uint16_t second_command;
    } cases[] = {
        {{"LocateHandle", 1, EFI_NOT_FOUND}, "", 4},
        {{"LocateHandle", 1}, no_handles, 4},
        {{"LocateHandle", 2}, no_handles, 4},
        {{"AllocatePool"}, messages({"ERROR: Failed to allocate memory for 'pci_handle'"}), 4},
        {{"Pci.Read"}, "", 0},
        {{"Pci.Write"}, messages({"ERROR: Failed to disable PCI busmastering"}), 0},
    };
    for (const auto& row : cases) {
        checked_firmware firmware;
        fake_pci_device first(0, 0x0604, 4), second(0, 0x0604, 4);
        row.failure.plan(firmware);
        stop_bridge_bus_mastering();
        EXPECT_EQ(firmware.console(), row.console) << row.failure;
        EXPECT_EQ(first.command, 4);
        EXPECT_EQ(second.command, row.second_command);
        EXPECT_TRUE(firmware.holds_nothing());
    }
}

} // namespace
