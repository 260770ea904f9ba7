// Measuring what the firmware has not measured with the image, since it arrived separately.
#pragma once

#include "uefi/firmware/types.h"

// The rows of tagged_event_table.
enum tagged_event : int32_t {
    TAGGED_EVENT_INITRD,
    TAGGED_EVENT_LOAD_OPTIONS,
};

// Hashes the range into the event's PCR and logs it. EFI_UNSUPPORTED, silently, without a TPM.
extern "C" EFI_STATUS measure_into_tpm(uint32_t address, uint32_t size, tagged_event row);
