// Where UEFI firmware starts the image.
#pragma once

#include "uefi/firmware/loaded_image.h"
#include "uefi/firmware/system_table.h"

extern "C" {

// The PE entry point. Returns only on failure.
EFI_STATUS stub_image_entry(EFI_HANDLE image_handle, EFI_SYSTEM_TABLE* system_table);

// Converts the load options and applies them. The line is pool memory and the caller's.
[[nodiscard]] EFI_STATUS fetch_and_parse_command_line(const EFI_LOADED_IMAGE_PROTOCOL& image,
                                                      const char*& command_line);
}
