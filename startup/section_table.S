@ The identity mapping without which an MMU core will not use its data cache.

#include "startup/cache.inc"

#define CACHED_RAM_WINDOW_SIZE          0x10000000
#define CACHED_RAM_WINDOW_ALIGNMENT     0x40000
#define SECTION_MEMORY_BITS             (SECTION_BUFFERABLE | SECTION_CACHEABLE | SECTION_BIT_4)
#define ARMV4_NOP                       0xE1A00000

@ Rounds down to a power of two whose mask is too wide for an immediate. Changes: r0.
        .macro  round_down to, from, alignment
        mov     r0, #\alignment
        sub     r0, r0, #1
        bic     \to, \from, r0
        .endm

        .section .startup.section_table, "ax"

@ Fills the 16 KiB below the payload. The size of RAM is unknown, so a fixed window from the RAM
@ base is cached; everything else may be a device and is not.
@ In: payload_address, ram_attributes. Out: section_table. Changes: r0-r2, r9, r10, flags.
routine build_section_table
window_start    .req r9
window_end      .req r10
        sub     section_table, payload_address, #SECTION_TABLE_SIZE
        round_down section_table, section_table, SECTION_TABLE_SIZE
        round_down window_start, section_table, CACHED_RAM_WINDOW_ALIGNMENT
        adds    window_end, window_start, #CACHED_RAM_WINDOW_SIZE
        mvncs   window_end, #0                  @ the window stops at the top of the address space

        @ An entry has low bits set, so the section that begins at window_end compares above it.
        mov     r0, section_table
        mov     r1, #SECTION_FULL_ACCESS
        orr     r1, r1, #SECTION_TYPE | SECTION_BIT_4
1:      cmp     r1, window_start
        cmphs   window_end, r1
        bic     r1, r1, #SECTION_MEMORY_BITS
        orrhs   r1, r1, ram_attributes
        orrlo   r1, r1, #SECTION_BIT_4
        str     r1, [r0], #4
        adds    r1, r1, #1 << SECTION_SHIFT
        bcc     1b

        @ The image may lie outside the window, high in a large RAM. Its code has to stay
        @ executable: the section of the start-up's first byte, and the next if there is one.
        near_address r2, startup_entry
        mov     r2, r2, lsr #SECTION_SHIFT
        add     r0, section_table, r2, lsl #2
        orr     r1, ram_attributes, #SECTION_BUFFERABLE
        orr     r1, r1, #SECTION_FULL_ACCESS
        orr     r1, r1, r2, lsl #SECTION_SHIFT
        str     r1, [r0]
        adds    r1, r1, #1 << SECTION_SHIFT
        strcc   r1, [r0, #4]
        return

@ Installs the table and turns on the MMU, the data cache and the write buffer.
@ In: r0 = the other bits of SCTLR, section_table. Changes: r0, r1.
routine set_translation_and_enable
        orr     r0, r0, #SCTLR_M | SCTLR_C | SCTLR_W
        mcr     TTBR0(section_table)
        mov     r1, #DACR_ALL_MANAGER
        mcr     DACR(r1)
        b       1f

        @ One cache line, so that no instruction is fetched while translation comes on.
        .balignl 32, ARMV4_NOP
1:      mcr     SCTLR(r0)
        mrc     SCTLR(r0)
        sub     pc, lr, r0, lsr #32             @ subtracts 0, but has to wait for the read
