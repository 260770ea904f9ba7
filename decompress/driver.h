#pragma once

#include <cstdint>

// Unpacks the kernel to the output address and returns 0; on any failure it halts instead.
// The start-up calls it once, after fixing up global_offset_table and zeroing the BSS.
extern "C" int unpack_payload(uint32_t output, uint32_t arena_start, uint32_t arena_end,
                              uint32_t machine_number);
