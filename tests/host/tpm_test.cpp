#include "tests/host/stub_test.h"
#include "uefi/features/tpm_event_log.h"
#include "uefi/features/tpm_measurement.h"

namespace {

constexpr auto TCG_1_2 = EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2;
constexpr auto TCG_2 = EFI_TCG2_EVENT_LOG_FORMAT_TCG_2;

bytes log_copy(uint8_t format, const bytes& log, uint32_t final_events_bytes = 0)
{
    return little_endian(log.size()) + little_endian(final_events_bytes) + bytes{format} + log +
           bytes(3);
}

bytes with_byte(bytes event, size_t offset, uint8_t value)
{
    event.at(offset) = value;
    return event;
}

void give_final_events(fake_firmware& firmware, uint64_t count, const bytes& events)
{
    firmware.set_table(
        EFI_TCG2_FINAL_EVENTS_TABLE_GUID,
        firmware.memory.place(little_endian(1, 8) + little_endian(count, 8) + events));
}

TEST(tpm, a_measurement_is_a_tagged_event_in_pcr_9)
{
    checked_firmware firmware;
    fake_tpm tpm;
    uint32_t data = address_of(firmware.memory.place({1, 2, 3}));
    EXPECT_EQ(measure_into_tpm(data, 3, TAGGED_EVENT_INITRD), EFI_SUCCESS);
    EXPECT_EQ(measure_into_tpm(data, 3, TAGGED_EVENT_LOAD_OPTIONS), EFI_SUCCESS);

    bytes header = little_endian(14) + little_endian(1, 2) + little_endian_words({9, 6});
    EXPECT_EQ(tpm.measurements.at(0).event, little_endian(39) + header +
                                                little_endian_words({0x8F3B22EC, 13}) +
                                                bytes_at("Orvex initrd", 13));
    EXPECT_EQ(tpm.measurements.at(1).event, little_endian(52) + header +
                                                little_endian_words({0x8F3B22ED, 26}) +
                                                bytes_at("LOADED_IMAGE::LoadOptions", 26));
    EXPECT_TRUE(firmware.holds_nothing());
}

TEST(tpm, a_failed_measurement_warns_unless_there_is_no_tpm)
{
    checked_firmware firmware;
    EXPECT_EQ(measure_into_tpm(0, 0, TAGGED_EVENT_INITRD), EFI_UNSUPPORTED);
    fake_tpm tpm;
    firmware.fail("AllocatePool", 1, EFI_OUT_OF_RESOURCES);
    firmware.fail("HashLogExtendEvent");
    EXPECT_EQ(measure_into_tpm(0, 0, TAGGED_EVENT_INITRD), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(measure_into_tpm(0, 0, TAGGED_EVENT_LOAD_OPTIONS), EFI_DEVICE_ERROR);
    EXPECT_EQ(firmware.console(),
              messages({"WARNING: Failed to measure data for event 0: 0x80000009",
                        "WARNING: Failed to measure data for event 1: 0x80000007"}));
    EXPECT_TRUE(firmware.holds_nothing());
}

TEST(tpm, the_log_is_copied_up_to_the_end_of_its_last_sound_event)
{
    bytes header = spec_id_event(), event = agile_event(bytes(5, 0xE1));
    struct {
        const char* what;
        bytes first, last;
        bool last_is_copied;
    } cases[] = {
        {"sound", header, event, true},
        {"digests in another order", header, agile_event({}, 5, {11, 4}), true},
        {"type 0 with data", header, agile_event({1}, 0), true},
        {"blank", header, agile_event({}, 0), false},
        {"too few digests", header, agile_event({1}, 5, {4}), false},
        {"unknown algorithm", header, agile_event({1}, 5, {4, 12}), false},
        {"size that wraps", header, bytes(event.begin(), event.end() - 9) + bytes(4, 0xFF), false},
        {"header's PCR", with_byte(header, 0, 1), event, false},
        {"header's type", with_byte(header, 4, 4), event, false},
        {"header's digest", with_byte(header, 27, 1), event, false},
        {"header's signature", with_byte(header, 47, '!'), event, false},
        {"no algorithms", with_byte(header, 56, 0), agile_event({1}, 5, {}), false},
    };
    for (const auto& row : cases) {
        checked_firmware firmware;
        fake_tpm tpm;
        tpm.set_log(TCG_2, {row.first, event, row.last});
        publish_tpm_event_log();
        EXPECT_EQ(firmware.table_content(EVENT_LOG_TABLE),
                  log_copy(2, row.first + event + (row.last_is_copied ? row.last : bytes())))
            << row.what;
    }
}

TEST(tpm, final_events_are_counted_up_to_the_first_unsound_one)
{
    bytes event = agile_event(bytes(3)), blank = agile_event({}, 0);
    std::tuple<uint64_t, bytes, size_t> cases[] = {
        {0, event, 0},          {2, event + event + event, 2},   {3, event + blank + event, 1},
        {0x80000000, event, 0}, {0x100000001, event + event, 1},
    };
    for (const auto& [count, events, counted] : cases) {
        checked_firmware firmware;
        fake_tpm tpm;
        tpm.set_log(TCG_2, {spec_id_event()});
        tpm.logs[TCG_2].last_entry = 0;
        give_final_events(firmware, count, events);
        publish_tpm_event_log();
        EXPECT_EQ(firmware.table_content(EVENT_LOG_TABLE), log_copy(2, {}, counted * event.size()));
    }
}

TEST(tpm, the_older_format_is_the_fallback_and_has_no_final_events)
{
    bytes last = tcg_1_2_event(bytes(9, 0xE2), 4, 13, 0x77);
    for (bool refused : {false, true}) {
        checked_firmware firmware;
        fake_tpm tpm;
        tpm.set_log(TCG_1_2, {spec_id_event(), last});
        if (refused)
            firmware.fail("GetEventLog");
        give_final_events(firmware, 1, agile_event({1}));
        publish_tpm_event_log();
        EXPECT_EQ(firmware.table_content(EVENT_LOG_TABLE), log_copy(1, spec_id_event() + last));
    }
}

TEST(tpm, no_table_is_published_without_a_log_that_fits_in_memory)
{
    checked_firmware firmware;
    fake_tpm tpm;
    publish_tpm_event_log();
    EXPECT_EQ(firmware.console(), "");

    // With the record's own twelve bytes this is 4 GiB and two.
    tpm.set_log(TCG_1_2, {bytes(28) + little_endian(-42)});
    publish_tpm_event_log();
    EXPECT_EQ(firmware.console(), messages({"ERROR: Unable to allocate memory for event log"}));
    EXPECT_TRUE(firmware.holds_nothing());
}

} // namespace
