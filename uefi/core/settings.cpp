#include "uefi/core/settings.h"

int32_t message_level_threshold = MESSAGE_THRESHOLD_DEFAULT;
bool noinitrd_flag = false;
bool novamap_flag = false;
bool disable_early_pci_dma_flag = false;
bool nokaslr_flag = true;
bool nochunk_flag = false;
bool efi_cleared_flag = false;

bool efi_cleared_flag_is_clear()
{
    return !efi_cleared_flag;
}
