// The compressed kernel, as the linker script places it.
#pragma once

#include <cstdint>

extern "C" {
extern const uint8_t payload_stream[];
extern const uint8_t payload_size_word[4]; // decompressed size: little-endian, not aligned
extern const uint8_t payload_input_end[];  // the byte after the size word
}
