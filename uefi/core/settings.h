// What the command line can change.
#pragma once

#include <cstdint>

constexpr int32_t MESSAGE_THRESHOLD_QUIET = 4;
constexpr int32_t MESSAGE_THRESHOLD_DEFAULT = 7;
constexpr int32_t MESSAGE_THRESHOLD_DEBUG = 10;

// A levelled message prints when its level is below this.
extern int32_t message_level_threshold;

extern bool noinitrd_flag;
extern bool novamap_flag;
extern bool disable_early_pci_dma_flag;

// Recorded, but nothing in the boot depends on them.
extern bool nokaslr_flag;
extern bool nochunk_flag;
extern bool efi_cleared_flag;

extern "C" bool efi_cleared_flag_is_clear();
