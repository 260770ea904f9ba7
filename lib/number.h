// Text to number.
#pragma once

#include <cstdint>

// Hexadecimal after "0x" and a hexadecimal digit, octal after any other '0', otherwise decimal.
constexpr unsigned BASE_FROM_PREFIX = 0;

// Reads digits and moves the cursor past them. No sign, no white space; an overflow wraps.
extern "C" uint64_t read_unsigned(const char*& cursor, unsigned base);
