// Corrects the start-up's guess of where RAM begins from the boot loader's devicetree.
//
// This runs before the image is fixed up and before the BSS is zeroed: neither it nor anything that
// it calls may touch a global variable.
#pragma once

#include <cstdint>

constexpr uint32_t RAM_BASE_ALIGN = 0x200000;

extern "C" {

// The lowest usable RAM address, rounded up to RAM_BASE_ALIGN; or the guess, when it lies in RAM or
// the blob cannot tell. The blob may be null or some other kind of boot parameters.
uint32_t find_ram_base(uint32_t incoming, const void* blob);

// A cell count of the root node; 1 when it gives none.
uint32_t root_cells_count(const void* blob, const char* name);

// A big-endian number of one or two cells.
uint64_t read_cells_value(const uint8_t* cells, uint32_t count);
}
