@ Which cache routines serve which core.

#include "startup/cache.inc"

        .section .startup.cpu_type_table, "ax"

@ Continues at one entry of the first row that matches the core, with lr untouched.
@ In: r3 = ROW_ENABLE, ROW_DISABLE or ROW_CLEAN. Out: main_id. Changes: r1, r2, r12, flags.
routine cpu_type_dispatch
        mrc     MIDR(main_id)
        adr     r12, cpu_type_table
1:      ldr     r1, [r12, #ROW_ID]
        ldr     r2, [r12, #ROW_MASK]
        eor     r1, r1, main_id
        tst     r1, r2
        addeq   pc, r12, r3
        add     r12, r12, #ROW_SIZE
        b       1b

@ The entries are instructions, not addresses, so the table needs no relocation.
        .macro  row id, mask, enable, disable, clean
        .word   \id, \mask
        .irp    entry, \enable, \disable, \clean
        .ifc    \entry, nothing
        return
        .else
        b       \entry
        .endif
        .endr
        .endm

@ MIDR is implementer (31-24), variant (23-20), architecture (19-16), part (15-4), revision (3-0).
@ The first match wins, so a particular core goes above its architecture.
        .global cpu_type_table
cpu_type_table:
        @ ARM, parts 0x0xx
        row     0x41000000, 0xFF00F000, nothing, nothing, nothing
        @ ARM, parts 0x70x and 0x71x before ARMv4T
        row     0x41007000, 0xFFF8FE00, nothing, nothing, nothing
        @ ARM720T: its cache writes through
        row     0x41807200, 0xFFFFFF00, section_map_enable, section_map_disable, nothing
        @ ARM74x
        row     0x41007400, 0xFF00FF00, unified_region_unit_enable, unified_region_unit_disable, \
                unified_invalidate_clean
        @ ARM94x
        row     0x41009400, 0xFF00FF00, split_region_unit_enable, split_region_unit_disable, \
                segment_index_clean
        @ ARM926EJ-S
        row     0x41069260, 0xFF0FFFF0, section_map_enable, section_map_disable, test_loop_clean
        @ Any other part 0x7xx: its MIDR has no architecture field to go by
        row     0x00007000, 0x0000F000, nothing, nothing, nothing
        @ Digital Equipment, parts 0xA10 and 0xA11
        row     0x4401A100, 0xFFFFFFE0, section_map_enable, section_map_disable, clean_by_reading
        @ Intel, part 0xB11
        row     0x6901B110, 0xFFFFFFF0, section_map_enable, section_map_disable, clean_by_reading
        @ Marvell, parts 0x69x
        row     0x56056900, 0xFFFFFF00, section_map_enable, section_map_disable, clean_by_reading
        @ Marvell, parts 0x8xx
        row     0x56158000, 0xFFFFF000, section_map_enable, section_map_disable, test_loop_clean
        @ Marvell, any other ARMv5TE
        row     0x56050000, 0xFF0F0000, section_map_enable, section_map_disable, test_loop_clean
        @ Faraday, part 0x526
        row     0x66015261, 0xFF01FFF1, invalidating_section_map_enable, section_map_disable, \
                whole_dcache_clean
        @ ARMv4T
        row     0x00020000, 0x000F0000, section_map_enable, section_map_disable, clean_by_reading
        @ ARMv5TE
        row     0x00050000, 0x000F0000, section_map_enable, section_map_disable, clean_by_reading
        @ ARMv5TEJ
        row     0x00060000, 0x000F0000, section_map_enable, section_map_disable, test_loop_clean
        @ ARMv6, parts 0xBxx
        row     0x0007B000, 0x000FF000, unaligned_section_map_enable, section_map_disable, \
                whole_cache_clean
        @ CPUID scheme: later ARMv6, ARMv7 and on
        row     0x000F0000, 0x000F0000, cpuid_scheme_enable, cpuid_scheme_disable, \
                cpuid_scheme_clean
        @ Ends every search: an unknown core keeps its caches as they are
        row     0x00000000, 0x00000000, nothing, nothing, nothing
