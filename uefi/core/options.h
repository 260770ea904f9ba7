// The options that the stub takes from the command line. The kernel gets the whole line regardless.
#pragma once

#include "uefi/firmware/types.h"

extern "C" {

// Changes the settings that the line names. Fails only for want of memory.
[[nodiscard]] EFI_STATUS parse_command_line_options(const char* command_line);

// Cuts the argument at the cursor into a name and a value, in place, and returns the next argument.
// The value is null when there is no '='. Double quotes keep white space inside an argument.
char* split_next_argument(char* cursor, const char*& name, const char*& value);

// Whether the word is one whole item of the comma-separated list.
bool option_list_contains(const char* list, const char* word);

char* skip_white_space(char* text);
}
