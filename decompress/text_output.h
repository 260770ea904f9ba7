// The decompressor's texts. The image knows no board's console, so they go nowhere; but each
// character is really passed to decompressor_put_char, where a debugger can watch it.
#pragma once

extern "C" {
void decompressor_write_text(const char* text);
void decompressor_put_char(char character);
}
