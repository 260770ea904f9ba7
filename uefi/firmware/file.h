// UEFI, "Protocols - Media Access".
#pragma once

#include "uefi/firmware/device_path.h"

constexpr uint64_t EFI_FILE_MODE_READ = 1;
constexpr uint64_t EFI_FILE_DIRECTORY = 0x10;

NAMED_GUID(EFI_FILE_INFO_ID, 0x09576E92, 0x6D3F, 0x11D2, 0x8E39, 0x00A0C969723B);

// The file's name follows these fields.
struct EFI_FILE_INFO {
    uint64_t Size;
    uint64_t FileSize;
    uint64_t PhysicalSize;
    uint8_t CreateTime[16], LastAccessTime[16], ModificationTime[16];
    uint64_t Attribute;
};
static_assert(sizeof(EFI_FILE_INFO) == 0x50);

// clang-format off
struct EFI_FILE_PROTOCOL {
    uint64_t Revision;
    EFI_STATUS (*Open)(EFI_FILE_PROTOCOL*, EFI_FILE_PROTOCOL** file, const char16_t* name,
                       uint64_t mode, uint64_t attributes);
    EFI_STATUS (*Close)(EFI_FILE_PROTOCOL*);
    unused_member Delete;
    EFI_STATUS (*Read)(EFI_FILE_PROTOCOL*, UINTN* size, void* buffer);
    unused_member Write, GetPosition, SetPosition;
    EFI_STATUS (*GetInfo)(EFI_FILE_PROTOCOL*, const EFI_GUID* type, UINTN* size, void* buffer);
};
// clang-format on
ASSERT_FIRMWARE_OFFSET(EFI_FILE_PROTOCOL, Read, 20);
ASSERT_FIRMWARE_OFFSET(EFI_FILE_PROTOCOL, GetInfo, 36);

NAMED_GUID(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, 0x964E5B22, 0x6459, 0x11D2, 0x8E39,
           0x00A0C969723B);

struct EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
    static constexpr const EFI_GUID* guid = &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;

    uint64_t Revision;
    EFI_STATUS (*OpenVolume)(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL*, EFI_FILE_PROTOCOL** root);
};
static_assert(offsetof(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, OpenVolume) == 8);

NAMED_GUID(EFI_LOAD_FILE2_PROTOCOL_GUID, 0x4006C0C1, 0xFCB3, 0x403E, 0x996D, 0x4A6C8724E06D);

struct EFI_LOAD_FILE2_PROTOCOL {
    static constexpr const EFI_GUID* guid = &EFI_LOAD_FILE2_PROTOCOL_GUID;

    // clang-format off
    EFI_STATUS (*LoadFile)(EFI_LOAD_FILE2_PROTOCOL*, const EFI_DEVICE_PATH_PROTOCOL* path,
                           bool boot_policy, UINTN* size, void* buffer);
    // clang-format on
};
ASSERT_FIRMWARE_SIZE(EFI_LOAD_FILE2_PROTOCOL, 4);
