@ The last instructions before the kernel. They run with the caches off.

#include "startup/startup.inc"

        .section .startup.kernel_entry, "ax"

@ Either hypervisor call enters the kernel in HYP mode. The kernel finds this table in HVBAR.
        hyp_vectors handover_hyp_vector_table, hyp_mmu_off_then_jump, payload_entry_jump

@ Loads payload_entry_registers and enters the kernel in the current mode.
@ In: the register plan, with the deferred flag clear.
routine payload_entry_jump
        mov     r0, #0
        mov     r1, machine_number
        mov     r2, boot_parameter_pointer
        mov     pc, payload_address

@ The same, when the start-up has run in HYP mode on the firmware's translation tables.
routine hyp_mmu_off_then_jump
        mrc     HSCTLR(r0)
        bic     r0, r0, #SCTLR_M | SCTLR_C
        mcr     HSCTLR(r0)
        armv7   isb
        b       payload_entry_jump
