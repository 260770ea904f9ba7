#include "tests/host/stub_test.h"
#include "uefi/core/kernel_region.h"
#include "uefi/core/memory_map.h"
#include "uefi/core/pages.h"
#include "uefi/core/services.h"

namespace {

constexpr uint32_t RAM = FAKE_RAM_START;

EFI_MEMORY_DESCRIPTOR free_range(uint64_t start, uint64_t pages, uint64_t attribute = 0)
{
    return {EfiConventionalMemory, start, 0, pages, attribute};
}

TEST(pages, sizes_round_up_and_limits_round_down)
{
    struct {
        uint32_t size, limit, pages, highest;
    } cases[] = {
        {1, 0xFFFFFFFF, 1, 0xFFFFFFFF},
        {4096, RAM + 0x8000, 1, RAM + 0x7FFF},
        {4097, RAM + 0x8FFF, 2, RAM + 0x8FFF},
    };
    for (const auto& row : cases) {
        checked_firmware firmware;
        uint32_t address;
        ASSERT_EQ(allocate_pages_below(row.size, address, row.limit), EFI_SUCCESS);
        EXPECT_THAT(firmware.page_limits, ElementsAre(row.highest));
        EXPECT_EQ(firmware.memory.page_bytes(), row.pages * 4096);
        free_pages_range(0, address);
        free_pages_range(row.size, address);
        EXPECT_TRUE(firmware.holds_nothing());
    }
}

TEST(pages, a_size_that_would_round_to_zero_pages_is_refused)
{
    checked_firmware firmware;
    uint32_t address = 7;
    EXPECT_EQ(allocate_pages_below(0xFFFFF001, address, 0xFFFFFFFF), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(allocate_first_fit_above(0xFFFFF001, 0, address, 0), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(address, 7);
}

TEST(pages, the_first_fit_takes_the_first_range_that_will_do)
{
    constexpr uint32_t NONE = 7;
    struct {
        const char* what;
        std::vector<EFI_MEMORY_DESCRIPTOR> ranges;
        uint32_t alignment, minimum, expected;
        failing_call failure = {};
    } cases[] = {
        {"map order", {free_range(0x9000, 2), free_range(0x1000, 2)}, 16, 0, 0x9000},
        {"address 0", {free_range(0, 2)}, 0x10000, 0, 0},
        {"minimum", {free_range(0x1000, 8)}, 0, 0x2001, 0x3000},
        {"too small", {free_range(0x1000, 1), free_range(0x9000, 2)}, 0, 0, 0x9000},
        {"too small once aligned", {free_range(0x1000, 4)}, 0x4000, 0, NONE},
        {"hot-pluggable", {free_range(0x1000, 9, 0x100000)}, 0, 0, NONE},
        {"not free", {{EfiLoaderData, 0x1000, 0, 9, 0}}, 0, 0, NONE},
        {"above 4 GiB", {free_range(0x100001000, 9), free_range(0x5000, 2)}, 0, 0, 0x5000},
        {"across 4 GiB", {free_range(0xFFFFF000, 9)}, 0, 0, NONE},
        {"up to 4 GiB", {free_range(0xFFFFE000, 9)}, 0, 0, 0xFFFFE000},
        {"refused",
         {free_range(0x1000, 2), free_range(0x9000, 2)},
         0,
         0,
         0x9000,
         {"AllocatePages"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        checked_firmware firmware;
        firmware.memory.ranges = row.ranges;
        row.failure.plan(firmware);
        uint32_t address = NONE;
        EXPECT_EQ(allocate_first_fit_above(4097, row.alignment, address, row.minimum),
                  row.expected != NONE ? EFI_SUCCESS : EFI_NOT_FOUND);
        EXPECT_EQ(address, row.expected);
        EXPECT_EQ(firmware.memory.page_bytes(), row.expected != NONE ? 8192 : 0);
        EXPECT_THAT(firmware.memory.pool, IsEmpty());
    }
}

TEST(pages, an_image_moves_to_the_preferred_address_or_else_to_the_first_fit)
{
    checked_firmware firmware;
    bytes image = sample_data(5000);
    uint32_t address = address_of(firmware.memory.place(image));
    EXPECT_EQ(move_image(nullptr, 1, 1, RAM, 0, 0), EFI_INVALID_PARAMETER);
    EXPECT_EQ(move_image(&address, 0, 9000, RAM, 0, 0), EFI_INVALID_PARAMETER);
    EXPECT_EQ(move_image(&address, 5000, 4999, RAM, 0, 0), EFI_INVALID_PARAMETER);

    for (uint32_t expected : {RAM + 0x5000, RAM + 0x10000}) {
        EXPECT_EQ(move_image(&address, 5000, 9000, RAM + 0x5000, 0x10000, RAM + 1), EFI_SUCCESS);
        ASSERT_EQ(address, expected);
        EXPECT_EQ(bytes_at(pointer_at(address), 5000), image);
    }
    EXPECT_EQ(firmware.memory.page_bytes(), 2 * 0x3000);
    EXPECT_EQ(move_image(&address, 5000, FAKE_RAM_SIZE, RAM, 0, 0), EFI_NOT_FOUND);
    EXPECT_EQ(firmware.console(),
              messages({"ERROR: Failed to allocate usable memory for kernel."}));
}

TEST(memory_map, a_published_map_is_current_and_has_room_to_grow)
{
    checked_firmware firmware;
    memory_map_record* map;
    ASSERT_EQ(fetch_memory_map(map, map_use::published), EFI_SUCCESS);
    bytes table = firmware.table_content(MEMORY_MAP_TABLE);
    ASSERT_EQ(table.size(), 24 + 35 * 48);
    EXPECT_EQ(bytes_at(table.data(), 20),
              little_endian_words({3 * 48, 48, 1, firmware.memory.map_key, 35 * 48}));
    EXPECT_EQ(firmware.memory.pool.at(address_of(map)).type, 9);
}

TEST(memory_map, a_failure_leaves_nothing)
{
    std::pair<failing_call, EFI_STATUS> cases[] = {
        {{"GetMemoryMap", 1}, EFI_LOAD_ERROR},
        {{"AllocatePool"}, EFI_DEVICE_ERROR},
        {{"InstallConfigurationTable"}, EFI_DEVICE_ERROR},
        {{"GetMemoryMap", 2}, EFI_DEVICE_ERROR},
    };
    for (const auto& [failure, status] : cases) {
        checked_firmware firmware;
        failure.plan(firmware);
        memory_map_record* map = nullptr;
        EXPECT_EQ(fetch_memory_map(map, map_use::published), status) << failure;
        EXPECT_TRUE(map == nullptr && firmware.holds_nothing() && firmware.tables().empty());
    }
}

TEST(configuration_tables, the_first_with_the_guid_is_found)
{
    checked_firmware firmware;
    int first, second;
    EFI_GUID nearly = EFI_DTB_TABLE_GUID;
    nearly.Data4[7] ^= 1;
    EFI_CONFIGURATION_TABLE tables[] = {
        {nearly, &second}, {EFI_DTB_TABLE_GUID, &first}, {EFI_DTB_TABLE_GUID, &second}};
    firmware.system_table->ConfigurationTable = tables;
    firmware.system_table->NumberOfTableEntries = 3;
    EXPECT_EQ(find_configuration_table(EFI_DTB_TABLE_GUID), &first);
    EXPECT_EQ(find_configuration_table(EFI_RT_PROPERTIES_TABLE_GUID), nullptr);
}

TEST(kernel_region, exactly_32_mib_are_kept_wherever_free_memory_begins)
{
    struct {
        uint32_t free_start, kernel_base;
        std::string console = "";
    } cases[] = {
        {RAM, RAM},
        {RAM + 0x3000, RAM},
        {RAM + 0x4000, RAM + 0x200000,
         messages({"Free memory starts at 0x40004000, setting kernel_base to 0x40200000"})},
        {0xFDE00000, 0xFDE00000},
    };
    for (const auto& row : cases) {
        checked_firmware firmware;
        firmware.memory.ranges = {free_range(row.free_start, 0x2200)};
        kernel_area area;
        ASSERT_EQ(reserve_kernel_region(area), EFI_SUCCESS);
        EXPECT_EQ(area.image_addr, row.kernel_base + 0x8000);
        EXPECT_EQ(area.reserve_addr, row.kernel_base + 0x3000);
        EXPECT_EQ(area.reserve_length, 0x2000000);
        EXPECT_THAT(firmware.memory.pages,
                    ElementsAre(std::pair(area.reserve_addr, area.reserve_addr + 0x2000000)));
        EXPECT_EQ(firmware.console(), row.console);
    }
}

TEST(kernel_region, a_kernel_that_would_overrun_it_is_refused)
{
    checked_firmware firmware;
    kernel_area area;
    firmware.set_kernel_size(0x1FFB001);
    EXPECT_EQ(reserve_kernel_region(area), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(firmware.console(),
              messages({"ERROR: Unable to allocate memory for uncompressed kernel."}));
    EXPECT_EQ(firmware.count("AllocatePages"), 0);

    firmware.set_kernel_size(0x1FFB000);
    EXPECT_EQ(reserve_kernel_region(area), EFI_SUCCESS);
}

} // namespace
