#pragma once

#include "uefi/firmware/types.h"

NAMED_GUID(MOK_SB_STATE_VARIABLE_GUID, 0x605DAB50, 0xE046, 0x4300, 0xABB6, 0x3DD810DD8B23);

enum secure_boot_state : uint32_t {
    SECURE_BOOT_STATE_UNKNOWN = 1,
    SECURE_BOOT_STATE_DISABLED = 2,
    SECURE_BOOT_STATE_ENABLED = 3,
};

extern "C" secure_boot_state query_secure_boot_state();
