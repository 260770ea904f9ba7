// The devicetree that the kernel gets.
#pragma once

#include "uefi/core/memory_map.h"

constexpr uint32_t NEW_DEVICETREE_SIZE = 0x200000;

// What to build it from. A file may have been loaded at address 0: it is size 0 that means none.
struct devicetree_source {
    const void* blob;
    uint32_t size;
};

extern "C" {

// The firmware's own devicetree and its size, or null.
const void* find_firmware_devicetree(uint32_t& size);

uint32_t devicetree_total_size(const void* blob);

// Fills NEW_DEVICETREE_SIZE bytes with a packed copy of the source, or an empty tree, that has no
// memory reservations and whose "/chosen" is complete but for the memory map.
[[nodiscard]] bool build_devicetree(void* tree, devicetree_source source, const char* command_line);

// Writes the memory map's place and shape over the placeholders. The tree's size does not change.
[[nodiscard]] bool describe_memory_map(void* tree, memory_map_record& map);
}
