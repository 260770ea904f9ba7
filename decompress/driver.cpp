#include "decompress/driver.h"

#include "decompress/halt.h"
#include "decompress/text_output.h"
#include "decompress/xz_wrapper.h"
#include "image/global_offset_table.h"
#include "lib/address.h"

int unpack_payload(uint32_t output, uint32_t arena_start, uint32_t arena_end,
                   uint32_t machine_number)
{
    const decompressor_addresses& table = global_offset_table;
    *table.payload_output = output;
    *table.arena_start = arena_start;
    *table.arena_end = arena_end;
    *table.saved_machine_number = machine_number;

    decompressor_write_text("Uncompressing Orvex...");
    auto input_size = static_cast<uint32_t>(table.payload_input_end - table.payload_stream);
    if (unpack_xz_buffer(table.payload_stream, input_size, pointer_at(output),
                         table.halt_with_message) != 0)
        halt_with_message("decompressor returned an error");
    decompressor_write_text(" done, booting the kernel.\n");
    return 0;
}
