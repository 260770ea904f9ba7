@ The way back into HYP mode for a start-up that does its work in Supervisor mode.
@
@ A hypercall is "hvc #0" from below HYP mode, with the function in r0 and its argument in r1.
@ It changes r0 only. Nothing here uses a stack or any memory.

#include "startup/startup.inc"

#define HYP_FN_SET_VECTOR_BASE  0
#define HYP_FN_JUMP             1
#define HYP_FN_BAD_RESULT       0x0BADCA11

        .section .startup.hyp_stub, "ax"

        hyp_vectors hyp_vector_table, ., hyp_trap_dispatch

@ With every trap turned off, a hypervisor call is the only thing that can arrive here.
routine hyp_trap_dispatch
        cmp     r0, #HYP_FN_SET_VECTOR_BASE
        bne     1f
        mcr     HVBAR(r1)
        armv7   eret                            @ r0 is already the result, 0

1:      cmp     r0, #HYP_FN_JUMP
        bne     2f
        armv7   bx r1

2:      armv7   movw r0, #HYP_FN_BAD_RESULT & 0xFFFF
        armv7   movt r0, #HYP_FN_BAD_RESULT >> 16
        armv7   eret

@ In HYP mode, installs the stub and lets Supervisor mode run as if there were no hypervisor.
@ In any other mode, does nothing. Changes: r4, r7 (in HYP mode only), flags.
routine prepare_hyp_mode
        test_hyp_mode cpsr, r4
        return  ne

        adr     r7, hyp_vector_table
        mcr     HVBAR(r7)

        mov     r7, #0
        mcr     HCR(r7)
        mcr     HCPTR(r7)
        mcr     HSTR(r7)
        mcr     HSCTLR(r7)

        mrc     HDCR(r7)
        and     r7, r7, #HDCR_HPMN_MASK
        mcr     HDCR(r7)

        @ Nobody has run in Supervisor mode yet, so these bits may be anything.
        mrc     SCTLR(r7)
        orr     r7, r7, #SCTLR_CP15BEN
        bic     r7, r7, #SCTLR_ITD | SCTLR_SED
        bic     r7, r7, #SCTLR_WXN | SCTLR_UWXN
        mcr     SCTLR(r7)

        @ Below HYP mode, reading MIDR or MPIDR gives these.
        mrc     MIDR(r7)
        mcr     VPIDR(r7)
        mrc     MPIDR(r7)
        mcr     VMPIDR(r7)

        mrc     ID_PFR1(r7)
        tst     r7, #ID_PFR1_GIC_MASK
        return  eq

        @ Secure firmware may keep the GIC's system registers off; ICH_HCR is then undefined.
        mrc     ICC_HSRE(r7)
        orr     r7, r7, #ICC_HSRE_SRE | ICC_HSRE_ENABLE
        mcr     ICC_HSRE(r7)
        armv7   isb
        mrc     ICC_HSRE(r7)
        tst     r7, #ICC_HSRE_SRE
        return  eq
        mov     r7, #0
        mcr     ICH_HCR(r7)
        return

@ Makes r0 the HYP vector base. Out: r0 = 0, r1 = the address.
routine hyp_call_load_vectors
        mov     r1, r0
        mov     r0, #HYP_FN_SET_VECTOR_BASE
        armv7   hvc 0
        return

@ Continues at r0 in HYP mode; bit 0 selects Thumb state. Never returns.
routine hyp_call_jump
        mov     r1, r0
        mov     r0, #HYP_FN_JUMP
        armv7   hvc 0
        b       .
