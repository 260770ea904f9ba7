// The memory that the kernel is unpacked into.
#pragma once

#include "uefi/firmware/types.h"

struct kernel_area {
    uint32_t image_addr; // where the kernel goes, inside the region
    uint32_t reserve_addr;
    uint32_t reserve_length;
};

// Takes the region from the first free memory that can hold it. The caller frees it.
extern "C" [[nodiscard]] EFI_STATUS reserve_kernel_region(kernel_area& area);
