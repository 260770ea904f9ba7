// UEFI, "Graphics Output Protocol".
#pragma once

#include "uefi/firmware/types.h"

enum EFI_GRAPHICS_PIXEL_FORMAT : int32_t {
    PixelRedGreenBlueReserved8BitPerColor = 0,
    PixelBlueGreenRedReserved8BitPerColor = 1,
    PixelBitMask = 2,
    PixelBltOnly = 3,
};

struct EFI_PIXEL_BITMASK {
    uint32_t RedMask;
    uint32_t GreenMask;
    uint32_t BlueMask;
    uint32_t ReservedMask;
};

struct EFI_GRAPHICS_OUTPUT_MODE_INFORMATION {
    uint32_t Version;
    uint32_t HorizontalResolution;
    uint32_t VerticalResolution;
    EFI_GRAPHICS_PIXEL_FORMAT PixelFormat;
    EFI_PIXEL_BITMASK PixelInformation;
    uint32_t PixelsPerScanLine;
};
static_assert(sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION) == 36);

struct EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE {
    uint32_t MaxMode;
    uint32_t Mode;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* Info;
    UINTN SizeOfInfo;
    EFI_PHYSICAL_ADDRESS FrameBufferBase;
    UINTN FrameBufferSize;
};
ASSERT_FIRMWARE_OFFSET(EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE, FrameBufferBase, 16);

NAMED_GUID(EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, 0x9042A9DE, 0x23DC, 0x4A38, 0x96FB, 0x7ADED080516A);

// clang-format off
struct EFI_GRAPHICS_OUTPUT_PROTOCOL {
    // The information is pool memory that the caller frees.
    EFI_STATUS (*QueryMode)(EFI_GRAPHICS_OUTPUT_PROTOCOL*, uint32_t mode, UINTN* info_size,
                            EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** info);
    EFI_STATUS (*SetMode)(EFI_GRAPHICS_OUTPUT_PROTOCOL*, uint32_t mode);
    unused_member Blt;
    EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE* Mode;
};
// clang-format on
ASSERT_FIRMWARE_SIZE(EFI_GRAPHICS_OUTPUT_PROTOCOL, 16);

// A protocol without an interface, on the handle of the device that the console is on.
NAMED_GUID(ACTIVE_CONSOLE_MARKER_GUID, 0xD3B36F2C, 0xD551, 0x11D4, 0x9A46, 0x0090273FC14D);
