#include "uefi/features/files.h"

#include "lib/byte_order.h"
#include "tests/host/stub_test.h"
#include "uefi/core/settings.h"
#include "uefi/features/initrd.h"

using namespace std::string_literals;

namespace {

constexpr uint32_t NO_LIMIT = 0xFFFFFFFF;
constexpr uint32_t UNTOUCHED = 7;

struct machine_with_files {
    checked_firmware firmware;
    fake_volume volume;
    bytes a = sample_data(4096, 1), b = sample_data(100, 2);
    uint32_t address = UNTOUCHED, size = UNTOUCHED;

    machine_with_files() { volume.files = {{u"a", {a}}, {u"b", {b}}, {u"empty", {}}}; }

    EFI_STATUS load(std::u16string_view options, uint32_t soft_limit = NO_LIMIT,
                    uint32_t hard_limit = NO_LIMIT)
    {
        firmware.set_load_options(options);
        return load_files_from_option(firmware.image, u"initrd=", soft_limit, hard_limit, &address,
                                      &size);
    }

    bytes loaded() const { return bytes_at(pointer_at(address), size); }

    EFI_STATUS fetch(std::u16string_view options)
    {
        firmware.set_load_options(options);
        return fetch_initrd(&firmware.image, NO_LIMIT, NO_LIMIT, nullptr);
    }

    std::optional<bytes> initrd() const
    {
        bytes table = firmware.table_content(INITRD_TABLE);
        if (table.empty())
            return std::nullopt;
        return bytes_at(pointer_at(load_le32(&table[0])), load_le32(&table[4]));
    }
};

TEST(files, names_are_found_anywhere_in_the_raw_options)
{
    std::u16string longest(255, 'n');
    std::pair<std::u16string, std::vector<std::u16string>> cases[] = {
        {u"quiet INITRD=a initrd=", {}},
        {u"xinitrd=a\n-- \"initrd=b", {u"a", u"b"}},
        {u"initrd=a\0initrd=b"s, {u"a", u"b"}},
        {u"initrd=\\/boot/a\\b\tc d", {u"boot\\a\\b\tc"}},
        {u"initrd= a", {u""}},
        {u"initrd=//", {u""}},
        {u"initrd=" + longest + u"initrd=a", {longest, u"a"}},
    };
    for (const auto& [options, names] : cases) {
        machine_with_files machine;
        machine.volume.files[longest] = {};
        machine.load(options);
        EXPECT_EQ(machine.volume.names_asked_for, names);
    }
}

TEST(files, are_joined_in_pages_that_grow_only_when_they_must)
{
    machine_with_files machine;
    ASSERT_EQ(machine.load(u"initrd=a initrd=empty initrd=b initrd=b"), EFI_SUCCESS);
    EXPECT_EQ(machine.loaded(), machine.a + machine.b + machine.b);
    EXPECT_EQ(machine.firmware.count("AllocatePages"), 2);
    EXPECT_EQ(machine.firmware.memory.page_bytes(), 8192);
}

TEST(files, nothing_to_load_is_not_ready)
{
    machine_with_files machine;
    EXPECT_EQ(machine.load(u"initrd=empty"), EFI_NOT_READY);
    EXPECT_TRUE(machine.address == 0 && machine.size == 0 && machine.firmware.holds_nothing());

    EFI_LOADED_IMAGE_PROTOCOL image = {};
    image.LoadOptionsSize = 100;
    EXPECT_EQ(load_files_from_option(image, u"dtb=", 0, 0, &machine.address, &machine.size),
              EFI_NOT_READY);
    EXPECT_EQ(load_files_from_option(image, u"dtb=", 0, 0, &machine.address, nullptr),
              EFI_INVALID_PARAMETER);
}

TEST(files, a_failure_says_why_and_keeps_nothing)
{
    const char* no_memory = "ERROR: Failed to allocate memory for files";
    struct {
        failing_call failure;
        std::optional<uint64_t> size_of_b;
        const char* message;
        EFI_STATUS status = EFI_DEVICE_ERROR;
    } cases[] = {
        {{"HandleProtocol", 2}, {}, "ERROR: Failed to handle fs_proto"},
        {{"OpenVolume", 2}, {}, "ERROR: Failed to open volume"},
        {{"Open", 2}, {}, "ERROR: Failed to open file: b"},
        {{"GetInfo", 2}, {}, "ERROR: Failed to get file info"},
        {{"AllocatePages", 2}, {}, no_memory},
        {{"Read", 3}, {}, "ERROR: Failed to read file"},
        {{}, 101, "ERROR: Failed to read file", EFI_LOAD_ERROR},
        {{}, 0x100000064, no_memory, EFI_OUT_OF_RESOURCES}, // more than 32 bits
        {{}, 0xFFFFF064, no_memory, EFI_OUT_OF_RESOURCES},  // the total wraps
        {{}, 0xFFFFE064, no_memory, EFI_OUT_OF_RESOURCES},  // its count of pages does
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.message);
        machine_with_files machine;
        machine.volume.files[u"b"].claimed_size = row.size_of_b;
        row.failure.plan(machine.firmware);
        EXPECT_EQ(machine.load(u"initrd=a initrd=b"), row.status);
        EXPECT_EQ(machine.firmware.console(), messages({row.message}));
        EXPECT_TRUE(machine.address == UNTOUCHED && machine.size == UNTOUCHED);
        EXPECT_TRUE(machine.firmware.holds_nothing());
    }
}

TEST(files, a_directory_of_any_size_is_refused_before_anything_is_allocated_or_read)
{
    for (uint64_t size : {0ull, 8192ull, 1ull << 32}) {
        SCOPED_TRACE(size);
        machine_with_files machine;
        machine.volume.files[u"boot"] = {bytes(8192), size, true};
        EXPECT_EQ(machine.load(u"initrd=b initrd=boot"), EFI_LOAD_ERROR);
        EXPECT_EQ(machine.firmware.console(), messages({"ERROR: Failed to read file"}));
        EXPECT_EQ(machine.firmware.count("AllocatePages"), 1); // both for "b"
        EXPECT_EQ(machine.firmware.count("Read"), 1);
        EXPECT_TRUE(machine.firmware.holds_nothing());
    }
}

TEST(files, the_hard_limit_is_tried_only_when_the_soft_one_has_no_room)
{
    constexpr uint32_t TOO_LOW = 0xFFF, IN_RAM = FAKE_RAM_START + 0xFFFFF;
    machine_with_files machine;
    EXPECT_EQ(machine.load(u"initrd=a", TOO_LOW, IN_RAM), EFI_SUCCESS);
    EXPECT_EQ(machine.load(u"initrd=a", IN_RAM, TOO_LOW), EFI_OUT_OF_RESOURCES);
    machine.firmware.fail("AllocatePages", 1, EFI_NOT_FOUND);
    EXPECT_EQ(machine.load(u"initrd=a", TOO_LOW, IN_RAM), EFI_NOT_FOUND);
    EXPECT_THAT(machine.firmware.page_limits, ElementsAre(TOO_LOW, IN_RAM, TOO_LOW, TOO_LOW));
}

TEST(files, a_device_path_leads_to_another_volume)
{
    bytes disk = device_path_node(1, 1, {9}); // of odd length, so that the next node is not aligned
    std::u16string too_long(300, 'n');
    struct {
        bytes path;
        failing_call failure;
        std::vector<std::u16string> on_other, on_own;
        std::string console = "";
    } cases[] = {
        {disk + file_path_node(u"/a"), {}, {u"\\a"}, {}},
        {disk + file_path_node(too_long), {}, {too_long.substr(0, 255)}, {}},
        {disk + bytes{4, 4, 1, 0}, {}, {u""}, {}},
        {file_path_node(u"x"), {}, {}, {u"text"}},
        {disk + file_path_node(u"a"), {"ConvertTextToDevicePath"}, {}, {u"text"}},
        {disk + file_path_node(u"a"),
         {"OpenVolume", 1, EFI_UNSUPPORTED},
         {},
         {u"a"},
         messages({"ERROR: Failed to open volume"})},
        {disk + file_path_node(u"a"),
         {"OpenVolume"},
         {},
         {},
         messages({"ERROR: Failed to open volume"})},
        {disk, {}, {}, {}, messages({"WARNING: Unexpected device path node type: (7f, ff)"})},
    };
    for (const auto& row : cases) {
        machine_with_files machine;
        EFI_HANDLE device = machine.firmware.new_handle();
        fake_volume other(device);
        other.files = {{u"\\a", {}}, {u"", {}}, {too_long.substr(0, 255), {}}};
        machine.volume.files[u"text"] = {};
        machine.firmware.set_device_path(device, disk);
        fake_path_parser parser;
        parser.paths[u"text"] = row.path;
        row.failure.plan(machine.firmware);

        machine.load(u"initrd=text");
        EXPECT_EQ(other.names_asked_for, row.on_other);
        EXPECT_EQ(machine.volume.names_asked_for, row.on_own);
        EXPECT_EQ(machine.firmware.console(), row.console);
        EXPECT_THAT(machine.firmware.memory.pool, IsEmpty());
    }
}

const std::string FROM_PATH = "Loaded initrd from ORVEX_EFI_INITRD_MEDIA_GUID device path";
const std::string FROM_OPTION = "Loaded initrd from command line option";

TEST(initrd, a_provider_comes_first_and_only_its_initrd_is_measured)
{
    machine_with_files machine;
    fake_tpm tpm;
    EXPECT_EQ(machine.fetch(u"initrd=a initrd=b"), EFI_SUCCESS);
    EXPECT_EQ(machine.initrd(), machine.a + machine.b);
    EXPECT_THAT(tpm.measurements, IsEmpty());

    fake_initrd_provider provider(sample_data(5000));
    provider.overestimate = 9000;
    const initrd_location* location;
    EXPECT_EQ(fetch_initrd(&machine.firmware.image, 0, NO_LIMIT, &location), EFI_SUCCESS);
    EXPECT_EQ(address_of(location), machine.firmware.table(INITRD_TABLE));
    EXPECT_EQ(machine.initrd(), provider.content);
    EXPECT_EQ(tpm.measurements.at(0).data, provider.content);
    EXPECT_EQ(machine.firmware.console(),
              messages({FROM_OPTION, FROM_PATH, "Measured initrd data into PCR 9"}));
}

TEST(initrd, a_measurement_that_was_not_made_is_not_reported)
{
    machine_with_files machine;
    fake_initrd_provider provider(bytes(10));
    EXPECT_EQ(machine.fetch(u""), EFI_SUCCESS); // without a TPM
    fake_tpm tpm;
    machine.firmware.fail("HashLogExtendEvent");
    EXPECT_EQ(machine.fetch(u""), EFI_SUCCESS);
    EXPECT_EQ(machine.firmware.console(),
              messages({FROM_PATH, FROM_PATH,
                        "WARNING: Failed to measure data for event 0: 0x80000007"}));
}

TEST(initrd, an_empty_one_is_published_but_not_measured)
{
    machine_with_files machine;
    fake_tpm tpm;
    fake_initrd_provider provider({});
    provider.overestimate = 1;
    EXPECT_EQ(machine.fetch(u""), EFI_SUCCESS);
    EXPECT_EQ(machine.initrd(), bytes());
    EXPECT_THAT(tpm.measurements, IsEmpty());
}

TEST(initrd, having_none_is_no_failure)
{
    machine_with_files machine;
    EXPECT_EQ(machine.fetch(u"quiet"), EFI_SUCCESS);
    EXPECT_EQ(fetch_initrd(nullptr, NO_LIMIT, NO_LIMIT, nullptr), EFI_SUCCESS);
    machine.firmware.fail("HandleProtocol", 1, EFI_UNSUPPORTED);
    EXPECT_EQ(machine.fetch(u"initrd=a"), EFI_SUCCESS);
    EXPECT_EQ(machine.firmware.console(), messages({"ERROR: Failed to handle fs_proto"}));

    fake_initrd_provider provider(bytes(1));
    noinitrd_flag = true;
    EXPECT_EQ(machine.fetch(u"initrd=a"), EFI_SUCCESS);
    EXPECT_TRUE(machine.firmware.holds_nothing());
}

TEST(initrd, a_failure_frees_all_that_was_allocated_whatever_size_the_provider_reports)
{
    std::pair<failing_call, EFI_STATUS> cases[] = {
        {{"LocateDevicePath"}, EFI_DEVICE_ERROR}, {{"LoadFile", 1}, EFI_LOAD_ERROR},
        {{"AllocatePages"}, EFI_DEVICE_ERROR},    {{"LoadFile", 2}, EFI_LOAD_ERROR},
        {{"AllocatePool"}, EFI_DEVICE_ERROR},     {{"InstallConfigurationTable"}, EFI_DEVICE_ERROR},
    };
    for (const auto& [failure, status] : cases) {
        SCOPED_TRACE(failure);
        machine_with_files machine;
        fake_initrd_provider provider(bytes(5000));
        provider.overestimate = 9000;
        failure.plan(machine.firmware);
        EXPECT_EQ(machine.fetch(u"initrd=a"), status);
        EXPECT_THAT(machine.firmware.console(),
                    EndsWith(messages({"ERROR: Failed to load initrd: " + hex(uint32_t(status))})));
        EXPECT_TRUE(machine.firmware.holds_nothing());
    }
}

TEST(initrd, not_found_on_the_way_to_the_provider_falls_back_to_the_files)
{
    for (const char* call : {"HandleProtocol", "AllocatePages"}) {
        machine_with_files machine;
        fake_initrd_provider provider(bytes(5000));
        machine.firmware.fail(call, 1, EFI_NOT_FOUND);
        EXPECT_EQ(machine.fetch(u"initrd=b"), EFI_SUCCESS);
        EXPECT_EQ(machine.initrd(), machine.b);
    }
}

} // namespace
