@ Turning the caches on, family by family. The routines' contract is in cache.inc.

#include "startup/cache.inc"

@ Region 7 of a protection unit takes priority over all the others.
#define REGION_WHOLE_SPACE      0x3F            /* enabled, 4 GiB from address 0 */
#define REGION_7_ONLY           0x80
#define REGION_7_FULL_ACCESS    0xC000

return_address  .req r12                        @ of a routine that makes calls of its own

        .section .startup.cache_enable, "ax"

@ On a core with an MMU this writes the section table below payload_address.
routine caches_enable
        mov     r3, #ROW_ENABLE
        b       cpu_type_dispatch

routine split_region_unit_enable
        mov     r0, #REGION_WHOLE_SPACE
        mcr     DATA_REGION_7(r0)
        mcr     INSTRUCTION_REGION_7(r0)
        mov     r0, #REGION_7_ONLY
        mcr     DATA_CACHEABLE(r0)
        mcr     INSTRUCTION_CACHEABLE(r0)
        mcr     BUFFERABLE(r0)
        mov     r0, #REGION_7_FULL_ACCESS
        mcr     INSTRUCTION_PERMISSIONS(r0)
        mcr     DATA_PERMISSIONS(r0)

        mov     r1, #0
        mcr     DRAIN_WRITE_BUFFER(r1)
        mcr     INVALIDATE_ICACHE(r1)
        mcr     INVALIDATE_DCACHE(r1)
        mrc     SCTLR(r0)
        orr     r0, r0, #SCTLR_M | SCTLR_C | SCTLR_W | SCTLR_D
        orr     r0, r0, #SCTLR_I
        mcr     SCTLR(r0)
        mcr     INVALIDATE_ICACHE(r1)
        mcr     INVALIDATE_DCACHE(r1)
        return

routine unified_region_unit_enable
        mov     r0, #REGION_WHOLE_SPACE
        mcr     DATA_REGION_7(r0)
        mov     r0, #REGION_7_ONLY
        mcr     DATA_CACHEABLE(r0)
        mcr     BUFFERABLE(r0)
        mov     r0, #REGION_7_FULL_ACCESS
        mcr     DATA_PERMISSIONS(r0)

        mov     r0, #0
        mcr     INVALIDATE_UNIFIED_CACHE(r0)
        update_control set=(SCTLR_M | SCTLR_C | SCTLR_W)
        mcr     INVALIDATE_UNIFIED_CACHE(r0)
        return

routine unaligned_section_map_enable
        update_control clear=SCTLR_A, set=SCTLR_U
        @ falls through

routine section_map_enable
        mov     return_address, lr
        mov     ram_attributes, #SECTION_MAP_RAM
        bl      build_section_table
        mov     r0, #0
        mcr     DRAIN_WRITE_BUFFER(r0)
        mcr     INVALIDATE_TLB(r0)
        mrc     SCTLR(r0)
        orr     r0, r0, #SCTLR_P | SCTLR_D
        orr     r0, r0, #SCTLR_I | SCTLR_RR
.Lturn_translation_on:
        bl      set_translation_and_enable
        mov     r0, #0
        mcr     INVALIDATE_TLB(r0)
        mov     pc, return_address

routine invalidating_section_map_enable
        mov     return_address, lr
        mov     ram_attributes, #SECTION_MAP_RAM
        bl      build_section_table
        mov     r0, #0
        mcr     INVALIDATE_BOTH_CACHES(r0)
        mcr     DRAIN_WRITE_BUFFER(r0)
        mcr     INVALIDATE_TLB(r0)
        mrc     SCTLR(r0)
        orr     r0, r0, #SCTLR_I
        b       .Lturn_translation_on

@ A core of this family may have no MMU; its caches then work without translation.
routine cpuid_scheme_enable
has_mmu .req r11
        enable_cp15_barriers r0
        mov     return_address, lr
        mrc     ID_MMFR0(has_mmu)
        ands    has_mmu, has_mmu, #ID_MMFR0_VMSA_MASK
        movne   ram_attributes, #EXECUTABLE_RAM
        blne    build_section_table

        mov     r2, #0
        mcr     CP15_DSB(r2)
        cmp     has_mmu, #0                     @ the flags stay until the end
        beq     1f
        mcr     INVALIDATE_TLB(r2)

1:      mrc     SCTLR(r0)
        bic     r0, r0, #SCTLR_TRE
        bic     r0, r0, #SCTLR_A
        orr     r0, r0, #SCTLR_C | SCTLR_W | SCTLR_P | SCTLR_CP15BEN
        orr     r0, r0, #SCTLR_I | SCTLR_RR
        orr     r0, r0, #SCTLR_U
        beq     2f

        @ Short descriptors, TTBR0 for the whole address space. As a client of domain 0 the core
        @ heeds execute-never, which keeps speculative fetches away from devices.
        orr     r0, r0, #SCTLR_M
        mrc     TTBCR(r1)
        bic     r1, r1, #TTBCR_EAE
        bic     r1, r1, #TTBCR_PD0 | TTBCR_N_MASK
        mcr     TTBR0(section_table)
        mov     r10, #DACR_DOMAIN_0_CLIENT
        mcr     DACR(r10)
        mcr     TTBCR(r1)

2:      mcr     CP15_ISB(r2)
        mcr     SCTLR(r0)
        mrc     SCTLR(r0)
        mcr     CP15_ISB(r2)
        mov     pc, return_address
