#include "decompress/halt.h"

#include "decompress/text_output.h"

// Kept out of line, so that one breakpoint catches every halt.
[[gnu::noinline]] void halt_with_message(const char* message)
{
    decompressor_write_text("\n\n");
    decompressor_write_text(message);
    decompressor_write_text("\n\n -- System halted");
    system_halted(message);
}

void report_division_by_zero()
{
    halt_with_message("Attempting division by 0!");
}

void report_buffer_overflow(const char*)
{
    halt_with_message("detected buffer overflow");
}
