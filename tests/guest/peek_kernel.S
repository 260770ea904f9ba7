@ A kernel that reads one word, of a device for instance. Parameter: its address.

#include "tests/guest/guest.inc"

routine guest_start
        ldr     r0, parameters
        ldr     r0, [r0]
        str     r0, results
        exit_emulator

        parameters_and_results
