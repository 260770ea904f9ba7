#pragma once

#include <cstdint>

using report_callback = void (*)(const char* message);

// Decodes one XZ stream, ignoring whatever follows it. The output is not bounded: the caller has
// made room for it. Returns 0, or -1 after one call of report.
extern "C" int unpack_xz_buffer(const uint8_t* input, uint32_t input_size, uint8_t* output,
                                report_callback report);
