// From the firmware's UTF-16 load options to the kernel's UTF-8 command line.
#pragma once

#include "uefi/firmware/loaded_image.h"

constexpr uint32_t COMMAND_LINE_MAX_BYTES = 1024; // terminator included

extern "C" {

// Measures the raw options into the TPM, then converts them up to the first NUL or line feed. Too
// long a line is cut back to whole arguments. Returns pool memory that is the caller's and stores
// its size, or returns null when there is no memory.
char* load_options_to_command_line(const EFI_LOADED_IMAGE_PROTOCOL& image, int32_t& size);

// The place to mend a firmware's load options before file names are looked for in them.
// No firmware has needed it.
void adjust_load_options(const char16_t** options, uint32_t* size);
}
