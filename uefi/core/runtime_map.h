// The virtual addresses at which the kernel will call the firmware's runtime services.
//
// VirtualStart of a runtime range in the final memory map tells the kernel how this went: an
// address from FIRST_RUNTIME_VIRTUAL_ADDRESS up, the physical start when no map was wanted, or all
// ones when the firmware refused it.
#pragma once

#include "uefi/core/memory_map.h"
#include "uefi/core/pool.h"

constexpr uint64_t FIRST_RUNTIME_VIRTUAL_ADDRESS = 0x20000000;
constexpr uint32_t RUNTIME_ALIGN_LARGE = 0x200000;
constexpr uint32_t RUNTIME_ALIGN_SMALL = 0x10000;

// Copies of the runtime descriptors, for SetVirtualAddressMap. Stays empty under "novamap".
struct runtime_map {
    pool_block<uint8_t> runtime_descriptors;
    uint32_t runtime_count = 0;
    memory_map_shape probe = {}; // its size is the buffer's
};

extern "C" {

// Must come before the final memory map, after which nothing can be allocated.
[[nodiscard]] EFI_STATUS allocate_runtime_map_buffer(runtime_map& runtime);

// Sets VirtualStart in the memory map and fills the runtime map afresh. EFI_LOAD_ERROR when it is
// too small: firmware that is handed half a map crashes later, in the kernel.
[[nodiscard]] EFI_STATUS assign_runtime_virtual_addresses(memory_map_record& map,
                                                          runtime_map& runtime);

// Only after boot services have ended.
void install_runtime_virtual_map(memory_map_record& map, const runtime_map& runtime);
}
