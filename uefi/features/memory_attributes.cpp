#include "uefi/features/memory_attributes.h"

#include "uefi/core/console.h"
#include "uefi/core/services.h"

void protect_image_region(uint32_t start, uint32_t length, uint32_t code_length)
{
    EFI_MEMORY_ATTRIBUTE_PROTOCOL* memory;
    if (failed(locate_protocol(memory)))
        return;

    uint64_t attributes;
    if (auto status = memory->GetMemoryAttributes(memory, start, length, &attributes);
        failed(status)) {
        stub_print(MESSAGE_LEVEL_WARNING
                   "WARNING: Failed to retrieve memory attributes for image region: 0x%lx\n",
                   status);
        return;
    }

    // Read-only first, so that the code never becomes executable while it is writable.
    if (failed(memory->SetMemoryAttributes(memory, start, code_length, EFI_MEMORY_RO))) {
        stub_print(MESSAGE_LEVEL_WARNING "WARNING: Failed to remap code region read-only\n");
        return;
    }

    if (attributes & EFI_MEMORY_XP) {
        if (failed(memory->ClearMemoryAttributes(memory, start, code_length, EFI_MEMORY_XP)))
            stub_print(MESSAGE_LEVEL_WARNING "WARNING: Failed to remap code region executable\n");
    } else if (failed(memory->SetMemoryAttributes(memory, start + code_length, length - code_length,
                                                  EFI_MEMORY_XP))) {
        stub_print(MESSAGE_LEVEL_WARNING "WARNING: Failed to remap data region non-executable\n");
    }
}
