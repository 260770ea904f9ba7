#pragma once

#include <cstdint>

// The way into the start-up for a caller that has already found the kernel a place and that runs
// on the firmware's MMU and cache settings. Unpacks the kernel and enters it with the devicetree.
extern "C" [[noreturn]] void
startup_after_boot_services(uint32_t payload_address, const void* devicetree, uint32_t total_size);
