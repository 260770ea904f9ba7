// UEFI, "Memory Allocation Services" and "Memory Attribute Protocol".
#pragma once

#include "uefi/firmware/types.h"

// These types serve page allocation, the firmware's memory map and the protocol for memory
// attributes. Page counts are in units of EFI_PAGE_SIZE, but the attribute protocol takes its
// length in bytes.
constexpr uint32_t EFI_PAGE_SIZE = 0x1000;

// Decides how AllocatePages reads the address passed in: as the highest the block may reach, or as
// its exact start.
enum EFI_ALLOCATE_TYPE : uint32_t {
    AllocateMaxAddress = 1,
    AllocateAddress = 2,
};

enum EFI_MEMORY_TYPE : uint32_t {
    EfiLoaderData = 2,
    EfiConventionalMemory = 7,
    EfiACPIReclaimMemory = 9,
};

constexpr uint64_t EFI_MEMORY_XP = 0x4000;
constexpr uint64_t EFI_MEMORY_RO = 0x20000;
constexpr uint64_t EFI_MEMORY_HOT_PLUGGABLE = 0x100000;
constexpr uint64_t EFI_MEMORY_RUNTIME = 0x8000000000000000;

// In a memory map these lie the firmware's DescriptorSize apart, which may be more than their size.
struct EFI_MEMORY_DESCRIPTOR {
    EFI_MEMORY_TYPE Type;
    // Four bytes of padding come before this field, to align it to 8.
    EFI_PHYSICAL_ADDRESS PhysicalStart;
    uint64_t VirtualStart;
    uint64_t NumberOfPages;
    uint64_t Attribute;
};
static_assert(offsetof(EFI_MEMORY_DESCRIPTOR, PhysicalStart) == 8);
static_assert(sizeof(EFI_MEMORY_DESCRIPTOR) == 40);

NAMED_GUID(EFI_MEMORY_ATTRIBUTE_PROTOCOL_GUID, 0xF4560CF6, 0x40EC, 0x4B4A, 0xA192, 0xBF1D57D0B189);

struct EFI_MEMORY_ATTRIBUTE_PROTOCOL {
    static constexpr const EFI_GUID* guid = &EFI_MEMORY_ATTRIBUTE_PROTOCOL_GUID;

    using get_attributes = EFI_STATUS(EFI_MEMORY_ATTRIBUTE_PROTOCOL*, EFI_PHYSICAL_ADDRESS start,
                                      uint64_t length, uint64_t* attributes);
    using change_attributes = EFI_STATUS(EFI_MEMORY_ATTRIBUTE_PROTOCOL*, EFI_PHYSICAL_ADDRESS start,
                                         uint64_t length, uint64_t attributes);

    get_attributes* GetMemoryAttributes;
    // Adds the given bits and keeps the rest, so making writable data executable and read-only
    // also takes a clear of EFI_MEMORY_XP.
    change_attributes* SetMemoryAttributes;
    change_attributes* ClearMemoryAttributes;
};
ASSERT_FIRMWARE_SIZE(EFI_MEMORY_ATTRIBUTE_PROTOCOL, 12);
