// Numbers as digits, without a division.
#pragma once

#include <cstdint>

constexpr uint32_t MOST_DIGITS = 22; // a 64-bit value in octal

// All of these fill a buffer backwards from the given end.
extern "C" {

// The digits in base 8, 10 or 16, in upper case and without leading zeros: 0 has none.
// Returns the first. There must be room for MOST_DIGITS.
char* store_digits(char* end, uint64_t value, uint32_t base);

// The value is below 10000.
void store_four_digits(char* end, uint32_t value);

// Stores value % 10000 and returns value / 10000. Exact up to 1,128,869,998.
uint32_t store_low_four_digits(char* end, uint32_t value);
}
