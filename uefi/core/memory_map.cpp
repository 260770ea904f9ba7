#include "uefi/core/memory_map.h"

#include "uefi/core/pool.h"
#include "uefi/core/services.h"

EFI_STATUS probe_memory_map(memory_map_shape& shape)
{
    shape = {};
    UINTN key;
    auto status = boot_services().GetMemoryMap(&shape.size, nullptr, &key, &shape.descriptor_size,
                                               &shape.descriptor_version);
    return status == EFI_BUFFER_TOO_SMALL ? EFI_SUCCESS : EFI_LOAD_ERROR;
}

EFI_STATUS refresh_memory_map(memory_map_record& record)
{
    record.memory_map_size = record.buffer_size;
    return boot_services().GetMemoryMap(&record.memory_map_size, &record.descriptor_at(0),
                                        &record.map_key, &record.descriptor_size,
                                        &record.descriptor_version);
}

EFI_STATUS fetch_memory_map(memory_map_record*& record, map_use use)
{
    memory_map_shape shape;
    if (auto status = probe_memory_map(shape); failed(status))
        return status;

    bool publish = use == map_use::published;
    uint32_t buffer_size = shape.size + MEMORY_MAP_SLACK_DESCRIPTORS * shape.descriptor_size;
    pool_block<memory_map_record> map;
    if (auto status = map.allocate(publish ? EfiACPIReclaimMemory : EfiLoaderData,
                                   sizeof(memory_map_record) + buffer_size);
        failed(status))
        return status;

    // Installing a table can change the memory map, so install first and read afterwards.
    if (publish) {
        if (auto status = install_table(EXIT_MEMORY_MAP_TABLE_GUID, map.get()); failed(status))
            return status;
    }

    map->buffer_size = buffer_size;
    if (auto status = refresh_memory_map(*map); failed(status)) {
        if (publish)
            remove_table(EXIT_MEMORY_MAP_TABLE_GUID);
        return status;
    }
    record = map.pass_to_caller();
    return EFI_SUCCESS;
}
