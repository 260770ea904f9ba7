#include "uefi/features/random_seed.h"

#include "tests/host/stub_test.h"

namespace {

const bytes RAW(32, 0xA1), DEFAULT(32, 0xA2), STORED(64, 0xA3);
const std::string NO_SEED =
    messages({"WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL or EFI variable"});
const std::string RETAINING = "EFI stub: WARNING: Retaining bootloader-supplied seed only";

bytes inherited(size_t size)
{
    return bytes(size, 0xA4);
}

struct seed_case {
    const char* what;
    bool has_protocol, has_variable;
    std::optional<size_t> previous_size;
    failing_call failure;
    bytes seed; // in the table that is installed afterwards
    bool previous_is_freed = false;
    EFI_STATUS status = EFI_SUCCESS;
    std::string console = "";
};

const seed_case SEED_CASES[] = {
    {"protocol", true, false, {}, {}, RAW},
    {"default algorithm", true, false, {}, {"GetRNG", 1, EFI_UNSUPPORTED}, DEFAULT},
    {"variable", false, true, {}, {}, STORED},
    {"all three", true, true, 512, {}, RAW + STORED + inherited(512), true},
    {"protocol fails", true, true, {}, {"GetRNG"}, STORED},
    {"variable unreadable", true, true, 16, {"GetVariable", 2}, RAW + inherited(16), true},
    {"variable stays", true, true, {}, {"SetVariable"}, RAW},
    {"previous too large", true, false, 513, {}, RAW},
    {"previous empty", true, false, 0, {}, RAW},
    {"no source", false, false, {}, {}, {}, false, EFI_NOT_FOUND},
    {"previous alone", false, false, 16, {}, inherited(16), false, EFI_NOT_FOUND},
    {"only source fails", true, false, {}, {"GetRNG"}, {}, false, EFI_DEVICE_ERROR, NO_SEED},
    {"only source stays",
     false,
     true,
     16,
     {"SetVariable"},
     inherited(16),
     false,
     EFI_DEVICE_ERROR,
     NO_SEED + RETAINING},
    {"not installed",
     true,
     true,
     16,
     {"InstallConfigurationTable"},
     inherited(16),
     false,
     EFI_DEVICE_ERROR,
     NO_SEED + RETAINING},
    {"no memory",
     true,
     true,
     513,
     {"AllocatePool"},
     inherited(513),
     false,
     EFI_DEVICE_ERROR,
     messages({"WARNING: Failed to allocate memory for RNG seed."}) + RETAINING},
};

bool has_seed_bytes(bytes::const_iterator first, bytes::const_iterator last)
{
    return std::any_of(first, last, [](uint8_t byte) { return byte >= 0xA1 && byte <= 0xA4; });
}

TEST(random_seed, is_gathered_from_its_sources_and_left_nowhere_else)
{
    for (const seed_case& row : SEED_CASES) {
        SCOPED_TRACE(row.what);
        checked_firmware firmware;
        std::optional<fake_rng> rng;
        if (row.has_protocol)
            rng.emplace();
        if (row.has_variable)
            firmware.variables[u"RandomSeed"] = {RNG_SEED_TABLE_GUID, STORED};
        void* previous = nullptr;
        if (auto size = row.previous_size) {
            previous = firmware.memory.allocate_pool(little_endian(*size) + inherited(*size));
            firmware.set_table(RNG_SEED_TABLE_GUID, previous);
        }
        row.failure.plan(firmware);

        EXPECT_EQ(install_rng_seed_table(), row.status);
        EXPECT_EQ(firmware.console(), row.console);
        EXPECT_EQ(firmware.memory.freed_pool.count(address_of(previous)), row.previous_is_freed);
        for (const auto& [address, content] : firmware.memory.freed_pool)
            EXPECT_FALSE(has_seed_bytes(content.begin(), content.end()));

        bytes table = firmware.table_content(SEED_TABLE);
        bytes expected = row.seed.empty() ? bytes() : little_endian(row.seed.size()) + row.seed;
        ASSERT_GE(table.size(), expected.size());
        EXPECT_EQ(table.empty(), expected.empty());
        EXPECT_EQ(bytes(table.begin(), table.begin() + expected.size()), expected);
        EXPECT_FALSE(has_seed_bytes(table.begin() + expected.size(), table.end()));
        if (std::count(row.seed.begin(), row.seed.end(), STORED[0]) != 0) {
            EXPECT_THAT(firmware.variables, IsEmpty());
        }
    }
}

TEST(random_seed, a_variable_size_that_would_wrap_is_refused)
{
    checked_firmware firmware;
    fake_rng rng;
    firmware.system_table->RuntimeServices->GetVariable = [](auto, auto, auto, UINTN* size, auto) {
        *size = 0xFFFFFFF0;
        return EFI_BUFFER_TOO_SMALL;
    };
    EXPECT_EQ(install_rng_seed_table(), EFI_OUT_OF_RESOURCES);
}

TEST(random_seed, bytes_can_be_read_with_the_default_algorithm)
{
    checked_firmware firmware;
    bytes buffer(32);
    EXPECT_EQ(read_rng_bytes(32, buffer.data()), EFI_NOT_FOUND);
    fake_rng rng;
    EXPECT_EQ(read_rng_bytes(32, buffer.data()), EFI_SUCCESS);
    EXPECT_EQ(buffer, DEFAULT);
}

} // namespace
