#pragma once

#include "uefi/firmware/loaded_image.h"

NAMED_GUID(MEMRESERVE_CONFIG_TABLE_GUID, 0x888EB0C6, 0x8EDE, 0x4FF5, 0xA8F0, 0x9AEE5CB977C2);

// Published all zero, for the kernel to fill: it cannot install a table of its own.
struct memreserve_record {
    uint32_t words[2];
    uint64_t double_word;
};
static_assert(sizeof(memreserve_record) == 16);

// Publishes the boot state for the kernel and hands over. Returns only on failure.
extern "C" [[nodiscard]] EFI_STATUS run_boot_sequence(EFI_HANDLE image_handle,
                                                      const EFI_LOADED_IMAGE_PROTOCOL& image,
                                                      uint32_t image_addr,
                                                      const char* command_line);
