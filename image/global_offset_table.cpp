#include "image/global_offset_table.h"

#include "decompress/halt.h"
#include "image/payload.h"

// The whole BSS. No header declares these variables, so the table is the only way to them.
uint32_t arena_end;
uint32_t arena_start;
uint32_t payload_output;
uint32_t saved_machine_number;
uint32_t crc32_lookup_table[256];
int32_t arena_live_count;
uint32_t arena_next;

[[gnu::section(".global_offset_table")]] constinit decompressor_addresses global_offset_table = {
    .payload_input_end = payload_input_end,
    .arena_next = &arena_next,
    .payload_stream = payload_stream,
    .arena_live_count = &arena_live_count,
    .crc32_lookup_table = crc32_lookup_table,
    .arena_end = &arena_end,
    .halt_with_message = halt_with_message,
    .payload_output = &payload_output,
    .saved_machine_number = &saved_machine_number,
    .arena_start = &arena_start,
};
