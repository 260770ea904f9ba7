@ The registers that the stub reports on. Out: r0. The callers are ARM code.

#include "startup/assembly.inc"

        .text

routine read_cpsr
        mrs     r0, cpsr
        return

routine read_sctlr
        mrc     SCTLR(r0)
        return

routine read_hsctlr
        mrc     HSCTLR(r0)
        return

routine read_midr
        mrc     MIDR(r0)
        return

routine read_id_mmfr0
        mrc     ID_MMFR0(r0)
        return
