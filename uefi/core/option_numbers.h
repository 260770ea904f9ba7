// Numbers in option values: decimal, octal after '0', hexadecimal after "0x".
// None of the stub's present options needs these, so the linker leaves them out of the image.
#pragma once

#include <cstdint>

// What read_option_number has found.
enum class option_number : int {
    none = 0,
    last = 1,
    before_comma = 2, // the cursor is past the comma
    range_start = 3,  // the cursor is on the '-'
};

extern "C" {

// A number with an optional '-'. The value may be null.
option_number read_option_number(const char** cursor, int32_t* value);

// Reads a list such as "1-3,7" into values[1] onward and its count into values[0], and returns
// where it stopped. A range that the capacity cuts short still counts in full. With capacity 0 the
// list is only counted.
const char* read_option_number_list(const char* text, int32_t capacity, int32_t* values);

// A number with an optional K, M, G, T, P or E, in either case. The end may be null.
uint64_t parse_size_with_suffix(const char* text, const char** end);
}
