// Tells the kernel in what state the firmware ran the stub, first and last.
#pragma once

#include "uefi/firmware/types.h"

NAMED_GUID(PROCESSOR_STATE_TABLE_GUID, 0xEF79E4AA, 0x3C3D, 0x4989, 0xB902, 0x07A943E550D2);

// A control value is HSCTLR in HYP mode and SCTLR in any other.
struct processor_state_record {
    uint32_t entry_cpsr;
    uint32_t entry_control;
    uint32_t exit_cpsr;
    uint32_t exit_control;
};
static_assert(sizeof(processor_state_record) == 16);

extern processor_state_record* processor_state_table;

extern "C" {

// Publishes the record with its entry fields. EFI_UNSUPPORTED on a core without LPAE.
[[nodiscard]] EFI_STATUS check_processor_and_record_state();

// Needs no firmware service.
void record_exit_processor_state();
}
