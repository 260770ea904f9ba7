// UEFI, "Random Number Generator Protocol".
#pragma once

#include "uefi/firmware/types.h"

NAMED_GUID(EFI_RNG_PROTOCOL_GUID, 0x3152BCA5, 0xEADE, 0x433D, 0x862E, 0xC01CDC291F44);

NAMED_GUID(EFI_RNG_ALGORITHM_RAW, 0xE43176D7, 0xB6E8, 0x4827, 0xB784, 0x7FFDC4B68561);

struct EFI_RNG_PROTOCOL {
    static constexpr const EFI_GUID* guid = &EFI_RNG_PROTOCOL_GUID;

    unused_member GetInfo;
    // A null algorithm is the firmware's default.
    EFI_STATUS (*GetRNG)(EFI_RNG_PROTOCOL*, const EFI_GUID* algorithm, UINTN size, uint8_t* bytes);
};
ASSERT_FIRMWARE_SIZE(EFI_RNG_PROTOCOL, 8);
