// A copy of the TPM event log for the kernel: the firmware's own goes with boot services.
#pragma once

#include "uefi/firmware/tcg2.h"

NAMED_GUID(EVENT_LOG_COPY_TABLE_GUID, 0xB7799CB0, 0xECA2, 0x4943, 0x9667, 0x1FAE07B747FA);

// The log begins directly after log_format, so the record's three bytes of padding come after it.
struct event_log_copy_record {
    uint32_t log_size;
    uint32_t final_events_bytes; // how much of the final-events table is in the copy already
    uint8_t log_format;
};
constexpr uint32_t EVENT_LOG_COPY_OFFSET = offsetof(event_log_copy_record, log_format) + 1;
static_assert(sizeof(event_log_copy_record) == 12 && EVENT_LOG_COPY_OFFSET == 9);

extern "C" {

// Does nothing without a TPM.
void publish_tpm_event_log();

// The size of an event, whose digest lengths are in the log's first event; 0 if either is unsound.
uint32_t crypto_agile_event_size(const TCG_PCR_EVENT2& event, const TCG_PCR_EVENT& header);
}
