// A copy of the firmware's memory map.
#pragma once

#include "uefi/firmware/memory.h"

NAMED_GUID(EXIT_MEMORY_MAP_TABLE_GUID, 0x800F683F, 0xD08B, 0x423A, 0xA293, 0x965C3C6FE2B4);

// The map grows when we allocate the room for it, and again whenever the firmware stirs.
constexpr uint32_t MEMORY_MAP_SLACK_DESCRIPTORS = 32;

// The descriptors follow this header. The kernel reads the published one.
struct memory_map_record {
    uint32_t memory_map_size;
    uint32_t descriptor_size;
    uint32_t descriptor_version;
    uint32_t map_key;
    uint32_t buffer_size; // room for descriptors, in bytes
    uint32_t reserved;

    EFI_MEMORY_DESCRIPTOR& descriptor_at(uint32_t byte_offset)
    {
        auto* descriptors = reinterpret_cast<uint8_t*>(this + 1);
        return *reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(descriptors + byte_offset);
    }
};
static_assert(sizeof(memory_map_record) == 24);

struct memory_map_shape {
    uint32_t size;
    uint32_t descriptor_size;
    uint32_t descriptor_version;
};

enum class map_use : bool {
    private_copy,
    published, // under EXIT_MEMORY_MAP_TABLE_GUID
};

extern "C" {

// Asks how large the map is now. EFI_LOAD_ERROR when the firmware will not say.
[[nodiscard]] EFI_STATUS probe_memory_map(memory_map_shape& shape);

// The record is pool memory and the caller's; a failure leaves nothing behind.
[[nodiscard]] EFI_STATUS fetch_memory_map(memory_map_record*& record, map_use use);

// Reads the map into a record again. It allocates nothing, so it works after a refused exit.
[[nodiscard]] EFI_STATUS refresh_memory_map(memory_map_record& record);
}
