@ A boot loader. Parameters: r0, r1, r2, the address to enter, and the CPSR's control field.
@ In HYP mode it leaves traps on and the HYP registers untidy. At address 0 it is also the debug
@ agent. Results: how many requests it has served, then the last one's r0 and instruction.

#include "tests/guest/guest.inc"

routine guest_start
        b       start
        b       .
        b       debug_agent

start:
        test_hyp_mode cpsr, r0
        bne     1f
        mov     r0, #1 << 26                    @ TVM: writes of the MMU's registers trap
        mcr     HCR(r0)
        mov     r0, #1 << 7                     @ so does cache maintenance
        mcr     HSTR(r0)
        mov     r0, #3 << 10
        mcr     HCPTR(r0)
        mcr     VPIDR(r0)
        mcr     VMPIDR(r0)
        mov     r0, #SCTLR_I
        mcr     HSCTLR(r0)
        mov     r0, #0x62
        mcr     HDCR(r0)
        mrc     SCTLR(r0)
        orr     r0, r0, #SCTLR_WXN
        mcr     SCTLR(r0)
        mrc     ID_PFR1(r0)
        ands    r0, r0, #ID_PFR1_GIC_MASK
        movne   r0, #1 << 10
        mcrne   ICH_HCR(r0)

1:      adr     r5, parameters
        ldmia   r5, {r0-r4}
        msr     cpsr_c, r4
        mov     pc, r3

@ Returns in Supervisor mode.
debug_agent:
        ldr     sp, results
        add     sp, sp, #1
        str     sp, results
        str     r0, results + 4
        ldr     r0, [lr, #-4]
        str     r0, results + 8
        mov     pc, lr

        parameters_and_results
