// The only addresses that the image stores for its own use. They are link addresses until the
// start-up adds the load delta; the decompressor reaches its input and variables through them.
#pragma once

#include <cstdint>

struct decompressor_addresses {
    const uint8_t* payload_input_end;
    uint32_t* arena_next;
    const uint8_t* payload_stream;
    int32_t* arena_live_count;
    uint32_t* crc32_lookup_table;
    uint32_t* arena_end;
    void (*halt_with_message)(const char* message);
    uint32_t* payload_output;
    uint32_t* saved_machine_number;
    uint32_t* arena_start;
};

// Not const: the compiler would otherwise be free to use the link addresses.
extern decompressor_addresses global_offset_table;
