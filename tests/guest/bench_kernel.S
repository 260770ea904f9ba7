@ The benchmark's kernel: it notes the time of its first instruction and ends the emulator.

#include "tests/guest/guest.inc"

#define CNTVCT(low, high)       p15, 1, low, high, c14

routine guest_start
        armv7   mrrc CNTVCT(r0, r1)
        adr     r2, results
        stmia   r2, {r0, r1}
        exit_emulator

        parameters_and_results
