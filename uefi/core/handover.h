#pragma once

#include "uefi/firmware/loaded_image.h"

// The stub's last step: builds the devicetree, leaves boot services and enters the start-up, which
// unpacks the kernel to image_addr. Returns only on failure.
extern "C" [[nodiscard]] EFI_STATUS
build_devicetree_and_enter_kernel(EFI_HANDLE image_handle, const EFI_LOADED_IMAGE_PROTOCOL& image,
                                  uint32_t image_addr, const char* command_line);
