// The stub's messages. Nothing here allocates, so it works when memory has run out.
#pragma once

#include "uefi/firmware/types.h"

// A format that begins with one of these is printed after "EFI stub: ", if its level is below
// message_level_threshold. Any other format is always printed, as it is.
#define MESSAGE_LEVEL_MARKER "\001"
#define MESSAGE_LEVEL_ERROR MESSAGE_LEVEL_MARKER "3"
#define MESSAGE_LEVEL_WARNING MESSAGE_LEVEL_MARKER "4"
#define MESSAGE_LEVEL_INFO MESSAGE_LEVEL_MARKER "6"
#define MESSAGE_LEVEL_DEBUG MESSAGE_LEVEL_MARKER "7"

extern "C" {

// The formats are those of formatter.h. Returns the length printed: 0 for a message that the
// threshold holds back, -1 for one that had to be cut.
int stub_print(const char* format, ...);

// Puts a carriage return before each line feed. A byte that is not valid UTF-8 goes out as Latin-1.
void console_write_utf8(const char* text);

EFI_STATUS console_output_utf16(const char16_t* text);
}
