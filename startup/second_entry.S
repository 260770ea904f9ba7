@ The second entry: the kernel's place is chosen and the image stays where it is. What is left is
@ to settle the mode and the caches as the firmware left them.

#include "startup/startup.inc"

#define NO_MACHINE_NUMBER       0xFFFFFFFF

devicetree_size .req r5

        .section .startup.second_entry, "ax"

@ In: stub_handover_registers, which are r0 = payload address, r1 = devicetree and r2 = its size;
@ Supervisor or HYP mode. Never returns.
routine startup_after_boot_services
        mov     payload_address, r0
        mov     boot_parameter_pointer, r1
        mov     devicetree_size, r2

        @ The hand-over ends with the MMU off, so its code has to be in memory by then.
        near_address r0, startup_run_in_place
        adr     r1, second_entry_end
        bl      caches_clean_range

        mrs     r0, cpsr
        msr     spsr_cxsf, r0
        test_hyp_mode cpsr, r0
        beq     .Lhyp_mode

        mrc     SCTLR(r0)
        tst     r0, #SCTLR_M
        orreq   payload_address, payload_address, #CACHES_DEFERRED_FLAG
        b       .Ljoin

.Lhyp_mode:
        mrc     HSCTLR(r0)
        tst     r0, #SCTLR_M
        beq     .Lhyp_mode_without_mmu

        @ Stay in HYP mode, where the firmware's caches are. Our vectors are ARM code.
        bic     r0, r0, #SCTLR_TE
        mcr     HSCTLR(r0)
        near_address r0, handover_hyp_vector_table
        mcr     HVBAR(r0)
        armv7   isb
        b       .Ljoin

        @ Our own section table works only below HYP mode: go down, and come back for the kernel.
.Lhyp_mode_without_mmu:
        mov     r6, payload_address
        bl      prepare_hyp_mode
        enter_supervisor_mode
        mov     r0, #PSR_MODE_HYP
        msr     spsr_cxsf, r0
        orr     payload_address, r6, #CACHES_DEFERRED_FLAG

        @ The kernel reads the devicetree with the caches off.
.Ljoin:
        mov     r0, boot_parameter_pointer
        add     r1, boot_parameter_pointer, devicetree_size
        bl      caches_clean_range

        far_address sp, second_entry_end, r0
        mov     machine_number, #NO_MACHINE_NUMBER
        b       startup_run_in_place

        .global second_entry_end
second_entry_end:
        .word   STARTUP_STACK_TOP - .
