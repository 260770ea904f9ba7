// Leaving boot services with the final memory map published and described in the devicetree.
#pragma once

#include "uefi/core/runtime_map.h"

struct exit_callback_context {
    memory_map_record* memory_map = nullptr; // set by the callback
    runtime_map runtime;
    uint32_t new_devicetree = 0;
};

// Runs between reading the memory map and the exit, once for each attempt. It must not call the
// firmware: that could change the map.
using exit_callback = EFI_STATUS (*)(memory_map_record& map, exit_callback_context& context);

extern "C" {

[[nodiscard]] EFI_STATUS leave_boot_services(EFI_HANDLE image_handle,
                                             exit_callback_context& context,
                                             exit_callback callback);

// The callback of a boot: assigns the runtime addresses and completes "/chosen".
EFI_STATUS patch_memory_map_properties(memory_map_record& map, exit_callback_context& context);
}
