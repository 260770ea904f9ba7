@ Writing the data cache back and discarding stale instructions, so that what was written as data
@ can be run. The routines' contract is in cache.inc.
@
@ The self-move calls these in the old copy after it has written the new one, which may begin just
@ beyond them: the linker script sees to it that they end in time.

#include "startup/cache.inc"

#define CACHE_SEGMENTS          8
#define SEGMENT_SHIFT           5
#define LINES_PER_SEGMENT       64
#define INDEX_SHIFT             26

@ For a core that has no Cache Type register
#define ASSUMED_READ_SIZE       0x10000
#define ASSUMED_LINE_SIZE       32

@ While the caches are deferred, nothing of ours is in them.
        .macro  return_if_deferred
        tst     payload_address, #CACHES_DEFERRED_FLAG
        return  ne
        .endm

        .section .startup.cache_clean, "ax"

@ In: r0 = start, r1 = end (exclusive). Most cores clean their whole cache whatever the range.
routine caches_clean_range
        mov     range_end, r1
        mov     r3, #ROW_CLEAN
        b       cpu_type_dispatch

routine segment_index_clean
        return_if_deferred
        mov     r1, #(CACHE_SEGMENTS - 1) << SEGMENT_SHIFT
1:      orr     r3, r1, #(LINES_PER_SEGMENT - 1) << INDEX_SHIFT
2:      mcr     CLEAN_LINE_BY_INDEX(r3)
        subs    r3, r3, #1 << INDEX_SHIFT
        bcs     2b
        subs    r1, r1, #1 << SEGMENT_SHIFT
        bcs     1b
.Lfinish_clean:
        mov     r0, #0
        mcr     INVALIDATE_ICACHE(r0)
        mcr     DRAIN_WRITE_BUFFER(r0)
        return

@ This cache writes through, so there is nothing to write back.
routine unified_invalidate_clean
        return_if_deferred
        mov     r0, #0
        mcr     INVALIDATE_UNIFIED_CACHE(r0)
        return

routine test_loop_clean
        return_if_deferred
1:      mrc     TEST_AND_CLEAN_DCACHE(APSR_nzcv)
        bne     1b
        b       .Lfinish_clean

routine whole_dcache_clean
        return_if_deferred
        mov     r0, #0
        mcr     CLEAN_DCACHE(r0)
        b       .Lfinish_clean

@ These cores have no operation that cleans the whole cache. Reading twice its size, from memory
@ that is known to be cached, pushes every dirty line out.
routine clean_by_reading
read_size       .req r2
line_size       .req r10
        return_if_deferred
        mov     read_size, #ASSUMED_READ_SIZE
        mov     line_size, #ASSUMED_LINE_SIZE
        mrc     CTR(r3)
        cmp     r3, main_id                     @ a register that does not exist reads as MIDR
        beq     1f

        mov     r1, r3, lsr #CTR_DATA_SIZE_SHIFT
        and     r1, r1, #CTR_DATA_SIZE_MASK
        mov     read_size, #0x400
        mov     read_size, read_size, lsl r1
        tst     r3, #CTR_DATA_SIZE_AND_A_HALF
        addne   read_size, read_size, read_size, lsr #1
        mov     r1, r3, lsr #CTR_DATA_LINE_SHIFT
        and     r1, r1, #CTR_DATA_LINE_MASK
        mov     line_size, #8
        mov     line_size, line_size, lsl r1

1:      bic     r1, pc, #63                     @ a line boundary at every line size
        add     r3, r1, read_size
2:      ldr     r0, [r1], line_size
        cmp     r1, r3
        bne     2b

        mov     r0, #0
        mcr     INVALIDATE_ICACHE(r0)
        mcr     INVALIDATE_DCACHE(r0)
        mcr     DRAIN_WRITE_BUFFER(r0)
        return
        .unreq  read_size

routine whole_cache_clean
        mov     r0, #0
        tst     payload_address, #CACHES_DEFERRED_FLAG
        bne     .Lfinish_clean
        mcr     CLEAN_DCACHE(r0)
        mcr     INVALIDATE_ICACHE(r0)
        mcr     CLEAN_UNIFIED_CACHE(r0)
        mcr     DRAIN_WRITE_BUFFER(r0)
        return

routine cpuid_scheme_clean
last_line       .req r11
        enable_cp15_barriers r1
        tst     payload_address, #CACHES_DEFERRED_FLAG
        bne     .Ldiscard_instructions
        mrc     ID_MMFR1(r1)
        tst     r1, #ID_MMFR1_UNIFIED_CACHE_MASK
        beq     .Lclean_by_address
        mov     r0, #0
        mcr     CLEAN_DCACHE(r0)
        b       .Ldiscard_instructions

.Lclean_by_address:
        mrc     CTR(r1)
        mov     r1, r1, lsr #CTR_SMALLEST_LINE_SHIFT
        and     r1, r1, #CTR_SMALLEST_LINE_MASK
        mov     line_size, #4
        mov     line_size, line_size, lsl r1
        sub     r1, line_size, #1
        bic     range_start, range_start, r1
        sub     last_line, range_end, #1
        bic     last_line, last_line, r1
        cmp     range_start, last_line
        bhi     .Ldiscard_instructions
1:      mcr     CLEAN_LINE_BY_ADDRESS(range_start)
        cmp     range_start, last_line          @ before the step, which may wrap at the top
        add     range_start, range_start, line_size
        bne     1b

.Ldiscard_instructions:
        mov     r0, #0
        test_hyp_mode cpsr, r1
        beq     1f
        mcr     CP15_DSB(r0)
        b       2f
1:      armv7   dsb
2:      mcr     INVALIDATE_ICACHE(r0)
        @ falls through

@ Waits for the maintenance to finish and refetches. In HYP mode the CP15 barriers depend on a bit
@ of HSCTLR that the firmware may have left clear; ARMv6, on the other hand, has no others.
@ In: r0 = 0. Changes: r1, flags.
routine cpuid_scheme_barriers
        test_hyp_mode cpsr, r1
        beq     1f
        mcr     CP15_DSB(r0)
        mcr     CP15_ISB(r0)
        return
1:      armv7   dsb
        armv7   isb
        return
