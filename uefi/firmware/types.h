// The basic types of UEFI, as its AArch32 binding lays them out.
//
// Throughout this folder only the members that we use have full types; the others hold their place.
#pragma once

#include <cstddef>
#include <cstdint>

// Records that hold pointers have the firmware's layout on the 32-bit target only.
#define ASSERT_FIRMWARE_OFFSET(record, member, offset)                                             \
    static_assert(sizeof(void*) != 4 || offsetof(record, member) == (offset))
#define ASSERT_FIRMWARE_SIZE(record, size)                                                         \
    static_assert(sizeof(void*) != 4 || sizeof(record) == (size))

static_assert(alignof(uint64_t) == 8);

using UINTN = uint32_t;
using EFI_PHYSICAL_ADDRESS = uint64_t;
using EFI_HANDLE = struct firmware_handle*;
using EFI_EVENT = struct firmware_event*;
using unused_member = void*;

enum class EFI_STATUS : uint32_t {
    EFI_SUCCESS = 0,
    EFI_LOAD_ERROR = 0x80000001,
    EFI_INVALID_PARAMETER = 0x80000002,
    EFI_UNSUPPORTED = 0x80000003,
    EFI_BUFFER_TOO_SMALL = 0x80000005,
    EFI_NOT_READY = 0x80000006,
    EFI_DEVICE_ERROR = 0x80000007,
    EFI_OUT_OF_RESOURCES = 0x80000009,
    EFI_NOT_FOUND = 0x8000000E,
    EFI_TIMEOUT = 0x80000012,
};
using enum EFI_STATUS;

// A warning counts as a failure too: none of the calls that we make should give one.
constexpr bool failed(EFI_STATUS status)
{
    return status != EFI_SUCCESS;
}

struct EFI_GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];

    bool operator==(const EFI_GUID&) const = default;
};
static_assert(sizeof(EFI_GUID) == 16 && alignof(EFI_GUID) == 4);

// Takes the five groups of a GUID as it is written.
consteval EFI_GUID make_guid(uint32_t a, uint16_t b, uint16_t c, uint16_t d, uint64_t e)
{
    EFI_GUID guid = {a, b, c, {}};
    uint64_t last_groups = (uint64_t{d} << 48) | e;
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<uint8_t>(last_groups >> (56 - 8 * i));
    return guid;
}

// Not inline: the compiler would reach an inline variable through a table of absolute addresses.
// The label gives a debugger the plain name.
#define NAMED_GUID(name, ...) constexpr EFI_GUID name asm(#name) = make_guid(__VA_ARGS__)
