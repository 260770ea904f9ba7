// UEFI, "Simple Text Input Protocol" and "Simple Text Output Protocol".
#pragma once

#include "uefi/firmware/types.h"

struct EFI_INPUT_KEY {
    uint16_t ScanCode;
    char16_t UnicodeChar;
};
static_assert(sizeof(EFI_INPUT_KEY) == 4);

struct EFI_SIMPLE_TEXT_INPUT_PROTOCOL {
    unused_member Reset;
    EFI_STATUS (*ReadKeyStroke)(EFI_SIMPLE_TEXT_INPUT_PROTOCOL*, EFI_INPUT_KEY* key);
    EFI_EVENT WaitForKey;
};
ASSERT_FIRMWARE_SIZE(EFI_SIMPLE_TEXT_INPUT_PROTOCOL, 12);

struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
    unused_member Reset;
    EFI_STATUS (*OutputString)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, const char16_t* text);
};
ASSERT_FIRMWARE_OFFSET(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, OutputString, 4);
