// UEFI, "EFI PCI I/O Protocol".
#pragma once

#include "uefi/firmware/types.h"

// Gives access to a PCI device's configuration space and to its segment, bus, device and function
// numbers, through a table of firmware entries where placeholders keep the used ones at their
// offsets.
enum EFI_PCI_IO_PROTOCOL_WIDTH : uint32_t {
    EfiPciIoWidthUint16 = 1,
};

NAMED_GUID(EFI_PCI_IO_PROTOCOL_GUID, 0x4CF5B200, 0x68B8, 0x4CA5, 0x9EEC, 0xB23E3F50029A);

struct EFI_PCI_IO_PROTOCOL {
    static constexpr const EFI_GUID* guid = &EFI_PCI_IO_PROTOCOL_GUID;

    using config_access = EFI_STATUS(EFI_PCI_IO_PROTOCOL*, EFI_PCI_IO_PROTOCOL_WIDTH,
                                     uint32_t offset, UINTN count, void* buffer);
    using get_location = EFI_STATUS(EFI_PCI_IO_PROTOCOL*, UINTN* segment, UINTN* bus, UINTN* device,
                                    UINTN* function);

    // Mem and Io each hold two pointers, so six pointers of 4 bytes put Pci at 24.
    unused_member PollMem, PollIo, Mem[2], Io[2];
    struct {
        config_access* Read;
        config_access* Write;
    } Pci;
    unused_member CopyMem, Map, Unmap, AllocateBuffer, FreeBuffer, Flush;
    get_location* GetLocation;
};
ASSERT_FIRMWARE_OFFSET(EFI_PCI_IO_PROTOCOL, Pci, 24);
ASSERT_FIRMWARE_OFFSET(EFI_PCI_IO_PROTOCOL, GetLocation, 56);
