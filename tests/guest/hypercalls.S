@ Starts in HYP mode and tries the image's HYP stub.
@ Parameters: prepare_hyp_mode, hyp_call_load_vectors, hyp_call_jump, a second hyp_vector_table.
@ Results: r0 and r1 after an unknown call, the same after setting the vectors; then, from Thumb
@ code that the jump has reached, the CPSR and HVBAR.

#include "tests/guest/guest.inc"

        .arch   armv7ve
routine guest_start
        adr     r0, parameters
        ldmia   r0, {r8-r11}
        adr     r12, results
        blx     r8
        mov     r0, #PSR_MODE_SUPERVISOR | PSR_I | PSR_F
        msr     spsr_cxsf, r0
        adr     r0, 1f
        msr     ELR_hyp, r0
        eret

1:      mov     r0, #2
        mov     r1, #0x77
        hvc     #0
        stmia   r12!, {r0, r1}

        mov     r0, r11
        blx     r9
        stmia   r12!, {r0, r1}

        adr     r0, .Lin_thumb + 1
        bx      r10

        .thumb
.Lin_thumb:
        mrs     r0, cpsr
        mrc     HVBAR(r1)
        stmia   r12, {r0, r1}
        blx     .Lin_arm

        .arm
.Lin_arm:
        exit_emulator

        parameters_and_results
