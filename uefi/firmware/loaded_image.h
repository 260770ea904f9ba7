// UEFI, "EFI Loaded Image Protocol".
#pragma once

#include "uefi/firmware/types.h"

NAMED_GUID(EFI_LOADED_IMAGE_PROTOCOL_GUID, 0x5B1B31A1, 0x9562, 0x11D2, 0x8E3F, 0x00A0C969723B);

struct EFI_LOADED_IMAGE_PROTOCOL {
    static constexpr const EFI_GUID* guid = &EFI_LOADED_IMAGE_PROTOCOL_GUID;

    uint32_t Revision;
    unused_member ParentHandle, SystemTable;
    EFI_HANDLE DeviceHandle;
    unused_member FilePath, Reserved;
    uint32_t LoadOptionsSize;    // in bytes
    const char16_t* LoadOptions; // may be null, and need not be terminated
};
ASSERT_FIRMWARE_OFFSET(EFI_LOADED_IMAGE_PROTOCOL, DeviceHandle, 12);
ASSERT_FIRMWARE_OFFSET(EFI_LOADED_IMAGE_PROTOCOL, LoadOptions, 28);
