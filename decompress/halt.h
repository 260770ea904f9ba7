// Fatal errors. A halt leaves the mode, the interrupt masks, the caches and the MMU as they are.
#pragma once

extern "C" {

[[noreturn]] void halt_with_message(const char* message);
[[noreturn]] void report_division_by_zero();
[[noreturn]] void report_buffer_overflow(const char* routine);

// Where a halted processor is found: one branch to itself, with the message still in r0.
[[noreturn]] void system_halted(const char* message);
}
