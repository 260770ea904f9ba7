#include "uefi/core/processor_state.h"

#include "startup/processor.h"
#include "uefi/core/console.h"
#include "uefi/core/pool.h"
#include "uefi/core/processor_registers.h"
#include "uefi/core/services.h"

processor_state_record* processor_state_table;

namespace {

bool is_hyp_mode(uint32_t cpsr)
{
    return (cpsr & PSR_MODE_MASK) == PSR_MODE_HYP;
}

uint32_t read_control_register(uint32_t cpsr)
{
    return is_hyp_mode(cpsr) ? read_hsctlr() : read_sctlr();
}

bool has_lpae()
{
    // On an older core, reading ID_MMFR0 traps or gives the MIDR, whose revision might pass.
    if ((read_midr() & MIDR_ARCHITECTURE_MASK) != MIDR_ARCHITECTURE_MASK)
        return false;

    // The field is taken as signed: 8 and above mean less than 0.
    constexpr uint32_t VMSA_WITH_LPAE = 5;
    uint32_t vmsa = read_id_mmfr0() & ID_MMFR0_VMSA_MASK;
    return vmsa >= VMSA_WITH_LPAE && vmsa < 8;
}

} // namespace

EFI_STATUS check_processor_and_record_state()
{
    uint32_t cpsr = read_cpsr();
    uint32_t control = read_control_register(cpsr);
    stub_print(MESSAGE_LEVEL_INFO "Entering in %s mode with MMU %sabled\n",
               is_hyp_mode(cpsr) ? "HYP" : "SVC", control & SCTLR_M ? "en" : "dis");

    pool_block<processor_state_record> record;
    if (auto status = record.allocate(EfiLoaderData); failed(status)) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: allocate_pool() failed\n");
        return status;
    }
    record->entry_cpsr = cpsr;
    record->entry_control = control;
    if (auto status = install_table(PROCESSOR_STATE_TABLE_GUID, record.get()); failed(status)) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: install_configuration_table() failed\n");
        return status;
    }

    if (!has_lpae()) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: This LPAE kernel is not supported by your CPU\n");
        remove_table(PROCESSOR_STATE_TABLE_GUID);
        return EFI_UNSUPPORTED;
    }
    processor_state_table = record.get();
    record.leave_to_kernel();
    return EFI_SUCCESS;
}

void record_exit_processor_state()
{
    processor_state_table->exit_cpsr = read_cpsr();
    processor_state_table->exit_control = read_control_register(processor_state_table->exit_cpsr);
}
