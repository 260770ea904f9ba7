// UEFI, "Device Path Protocol".
#pragma once

#include "uefi/firmware/types.h"

constexpr uint8_t MEDIA_DEVICE_PATH = 4;
constexpr uint8_t MEDIA_VENDOR_DP = 3;
constexpr uint8_t MEDIA_FILEPATH_DP = 4;
constexpr uint8_t END_DEVICE_PATH_TYPE = 0x7F;
constexpr uint8_t END_ENTIRE_DEVICE_PATH_SUBTYPE = 0xFF;

// The header of a node. Nodes follow each other at any alignment.
struct EFI_DEVICE_PATH_PROTOCOL {
    uint8_t Type;
    uint8_t SubType;
    uint8_t Length[2]; // little-endian, header included
};
static_assert(sizeof(EFI_DEVICE_PATH_PROTOCOL) == 4);

struct VENDOR_DEVICE_PATH {
    EFI_DEVICE_PATH_PROTOCOL Header;
    EFI_GUID Guid;
};
static_assert(sizeof(VENDOR_DEVICE_PATH) == 20);

NAMED_GUID(EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL_GUID, 0x05C99A21, 0xC70F, 0x4AD2, 0x8A5F,
           0x35DF3343F51E);

struct EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL {
    static constexpr const EFI_GUID* guid = &EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL_GUID;

    unused_member ConvertTextToDeviceNode;
    // The result is pool memory that the caller frees, or null.
    EFI_DEVICE_PATH_PROTOCOL* (*ConvertTextToDevicePath)(const char16_t* text);
};
ASSERT_FIRMWARE_SIZE(EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL, 8);
