#include "decompress/text_output.h"

void decompressor_write_text(const char* text)
{
    while (*text != '\0')
        decompressor_put_char(*text++);
}

// The attribute keeps the optimiser from noticing that the calls do nothing.
[[gnu::noipa]] void decompressor_put_char(char) {}
