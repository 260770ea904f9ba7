#include "uefi/core/pool.h"

#include "uefi/core/services.h"

EFI_STATUS allocate_pool(EFI_MEMORY_TYPE type, uint32_t size, void*& block)
{
    void* allocated;
    auto status = boot_services().AllocatePool(type, size, &allocated);
    if (!failed(status))
        block = allocated;
    return status;
}

void free_pool(void* block)
{
    if (block != nullptr)
        boot_services().FreePool(block);
}
