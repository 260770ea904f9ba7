// Forced into every file that is compiled for ARM. The compiler reaches hidden symbols relative to
// the program counter and all others through a table of addresses that nobody would relocate.
#pragma GCC visibility push(hidden)
