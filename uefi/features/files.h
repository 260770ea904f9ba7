// Files that the load options name.
#pragma once

#include <string_view>

#include "uefi/firmware/device_path.h"
#include "uefi/firmware/loaded_image.h"

// Null until the firmware has been found to have the protocol.
extern EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL* path_parser_protocol_cache;

// Loads every file named after the option word, anywhere in the raw load options, one after the
// other into pages that become the caller's. A name is a device path in text form, or else a path
// on the volume that the image came from. The pages lie below the soft limit if possible.
//
// EFI_NOT_READY, with both outputs 0, means that there was nothing to load. Any other failure
// leaves the outputs alone and nothing allocated or open.
extern "C" [[nodiscard]] EFI_STATUS load_files_from_option(const EFI_LOADED_IMAGE_PROTOCOL& image,
                                                           std::u16string_view option,
                                                           uint32_t soft_limit, uint32_t hard_limit,
                                                           uint32_t* address, uint32_t* size);
