// A bounded formatter in the manner of snprintf, for the conversions c d i o p s u x X.
//
// Where it differs: %l is 32 bits wide; %ls and %lc take UTF-16 and give UTF-8, with the precision
// as a budget in bytes, and never half a character; an unknown conversion ends the output.
#pragma once

#include <cstdarg>
#include <cstdint>

extern "C" {

// Both return the length of the whole output, and terminate what they store unless the size is 0.
int format_to_buffer(char* buffer, uint32_t size, const char* format, ...);
int format_to_buffer_va(char* buffer, uint32_t size, const char* format, va_list arguments);

// A width or precision: digits, '*' for the next argument, or nothing for 0.
int32_t read_field_number(const char*& cursor, va_list& arguments);
}
