@ In assembly, because a compiler promises neither the single instruction nor what stays in r0.

        .text
        .global system_halted
        .type   system_halted, %function
system_halted:
        b       .
