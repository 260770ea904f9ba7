@ Turning the MMU or protection unit and the data cache off. The routines' contract is in cache.inc.
@ They write nothing back, so a clean comes first, and they leave the instruction cache on.

#include "startup/cache.inc"

        .section .startup.cache_disable, "ax"

routine caches_disable
        mov     r3, #ROW_DISABLE
        b       cpu_type_dispatch

routine split_region_unit_disable
        update_control clear=(SCTLR_M | SCTLR_C | SCTLR_W)
        mcr     DRAIN_WRITE_BUFFER(r0)
        mcr     INVALIDATE_DCACHE(r0)
        mcr     INVALIDATE_ICACHE(r0)
        return

routine unified_region_unit_disable
        update_control clear=(SCTLR_M | SCTLR_C | SCTLR_W)
        mcr     INVALIDATE_UNIFIED_CACHE(r0)
        return

routine section_map_disable
        update_control clear=(SCTLR_M | SCTLR_C | SCTLR_W)
        mcr     INVALIDATE_BOTH_CACHES(r0)
        mcr     INVALIDATE_TLB(r0)
        return

routine cpuid_scheme_disable
        update_control clear=(SCTLR_M | SCTLR_C)
        mcr     INVALIDATE_TLB(r0)
        mcr     INVALIDATE_PREDICTORS(r0)
        b       cpuid_scheme_barriers
