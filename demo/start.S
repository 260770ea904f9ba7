@ The demo kernel's entry, and its access to the processor.

#include "image/layout.h"
#include "startup/assembly.inc"

        .section .start, "ax"

routine kernel_start
        b       1f
        .word   0, 0                            @ the body's checksum and length: see demo/seal

        @ Both boot paths leave a page free below the section table.
1:      adr     r3, kernel_start
        sub     sp, r3, #SECTION_TABLE_SIZE
        mrs     r4, cpsr
        stmdb   sp!, {r0-r5}                    @ entry_state; r5 keeps the stack 8-byte aligned
        mov     r0, sp
        b       kernel_main

        .text

@ In: r0 = request, r1 = its argument. In Supervisor mode a real SVC would overwrite lr.
routine semihosting_call
        mov     r2, lr
        svc     0x123456
        mov     pc, r2

        .macro  reader name, register:vararg
routine \name
        mrc     \register
        return
        .endm

        reader  read_sctlr, SCTLR(r0)
        reader  read_id_pfr1, ID_PFR1(r0)
        reader  read_hsctlr, HSCTLR(r0)
        reader  read_hvbar, HVBAR(r0)
        reader  read_hcr, HCR(r0)
        reader  read_hcptr, HCPTR(r0)
        reader  read_hstr, HSTR(r0)
        reader  read_hdcr, HDCR(r0)
        reader  read_vpidr, VPIDR(r0)
        reader  read_vmpidr, VMPIDR(r0)
        reader  read_icc_hsre, ICC_HSRE(r0)
        reader  read_ich_hcr, ICH_HCR(r0)
