#pragma once

#include "uefi/firmware/console.h"

// EFI_SUCCESS with the key, EFI_TIMEOUT, or EFI_UNSUPPORTED when there is no keyboard.
extern "C" [[nodiscard]] EFI_STATUS await_key_with_timeout(uint32_t microseconds,
                                                           EFI_INPUT_KEY& key);
