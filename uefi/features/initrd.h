// The initial RAM disk.
#pragma once

#include "uefi/firmware/loaded_image.h"

// Names both the device path on which a boot loader offers an initrd and the kernel's table.
NAMED_GUID(ORVEX_EFI_INITRD_MEDIA_GUID, 0x5568E427, 0x68FC, 0x4F3D, 0xAC74, 0xCA555231CC68);

struct initrd_location {
    uint32_t initrd_address;
    uint32_t initrd_size;
};
static_assert(sizeof(initrd_location) == 8);

// Loads the initrd from its device path, or else from the "initrd=" files, and publishes where it
// is. Having none is a success. The image and the location may be null.
extern "C" EFI_STATUS fetch_initrd(const EFI_LOADED_IMAGE_PROTOCOL* image, uint32_t soft_limit,
                                   uint32_t hard_limit, const initrd_location** location);
