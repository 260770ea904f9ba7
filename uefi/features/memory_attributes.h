#pragma once

#include <cstdint>

// Makes the first code_length bytes of a region read-only and executable, and the rest
// non-executable, where the firmware can. The boot itself has no use for it: the kernel is entered
// with the MMU off.
extern "C" void protect_image_region(uint32_t start, uint32_t length, uint32_t code_length);
