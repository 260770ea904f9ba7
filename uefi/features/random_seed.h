// Seed bytes for the kernel's random-number generator.
#pragma once

#include "uefi/firmware/types.h"

// Names both the table and the vendor of the "RandomSeed" variable.
NAMED_GUID(RNG_SEED_TABLE_GUID, 0x1CE1E5BC, 0x7CEB, 0x42F2, 0x81E5, 0x8AADF180F57B);

constexpr uint32_t RNG_SEED_BYTES = 32;
constexpr uint32_t MAX_INHERITED_SEED_BYTES = 512;

// The seed bytes follow.
struct rng_seed_record {
    uint32_t size;

    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
};
static_assert(sizeof(rng_seed_record) == 4);

extern "C" {

// Publishes, in this order, bytes from the RNG protocol, the "RandomSeed" variable (which is
// deleted) and a table that a boot loader has left. No seed byte stays behind in freed memory.
EFI_STATUS install_rng_seed_table();

[[nodiscard]] EFI_STATUS read_rng_bytes(uint32_t count, uint8_t* buffer);
}
