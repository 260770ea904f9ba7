#include "uefi/core/runtime_map.h"

#include <cstring>

#include "lib/address.h"
#include "uefi/core/services.h"
#include "uefi/core/settings.h"

namespace {

constexpr uint64_t NO_VIRTUAL_ADDRESS = UINT64_MAX;

// Virtual and physical address agree modulo 64 KiB, and modulo 2 MiB where the range is large and
// aligned, so that the kernel can map it with large pages.
uint64_t place_range(const EFI_MEMORY_DESCRIPTOR& range, uint64_t& cursor)
{
    uint64_t offset = range.PhysicalStart % RUNTIME_ALIGN_SMALL;
    uint64_t size = range.NumberOfPages * EFI_PAGE_SIZE + offset;
    bool is_large = size >= RUNTIME_ALIGN_LARGE && range.PhysicalStart % RUNTIME_ALIGN_LARGE == 0;
    uint64_t start = align_up(cursor, is_large ? RUNTIME_ALIGN_LARGE : RUNTIME_ALIGN_SMALL);
    cursor = start + size;
    return start + offset;
}

} // namespace

EFI_STATUS allocate_runtime_map_buffer(runtime_map& runtime)
{
    if (auto status = probe_memory_map(runtime.probe); failed(status))
        return status;
    return runtime.runtime_descriptors.allocate(EfiLoaderData, runtime.probe.size);
}

EFI_STATUS assign_runtime_virtual_addresses(memory_map_record& map, runtime_map& runtime)
{
    runtime.runtime_count = 0;
    uint64_t cursor = FIRST_RUNTIME_VIRTUAL_ADDRESS;
    for (uint32_t offset = 0; offset < map.memory_map_size; offset += map.descriptor_size) {
        EFI_MEMORY_DESCRIPTOR& range = map.descriptor_at(offset);
        if (!(range.Attribute & EFI_MEMORY_RUNTIME))
            continue;
        range.VirtualStart = range.PhysicalStart;
        if (novamap_flag)
            continue;

        uint32_t used = runtime.runtime_count * map.descriptor_size;
        if (runtime.probe.size - used < map.descriptor_size)
            return EFI_LOAD_ERROR;
        range.VirtualStart = place_range(range, cursor);
        memcpy(runtime.runtime_descriptors.get() + used, &range, map.descriptor_size);
        ++runtime.runtime_count;
    }
    return EFI_SUCCESS;
}

void install_runtime_virtual_map(memory_map_record& map, const runtime_map& runtime)
{
    const memory_map_shape& probe = runtime.probe;
    auto status = runtime_services().SetVirtualAddressMap(
        runtime.runtime_count * probe.descriptor_size, probe.descriptor_size,
        probe.descriptor_version,
        reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(runtime.runtime_descriptors.get()));
    if (!failed(status))
        return;

    for (uint32_t offset = 0; offset < map.memory_map_size; offset += map.descriptor_size) {
        EFI_MEMORY_DESCRIPTOR& range = map.descriptor_at(offset);
        if (range.Attribute & EFI_MEMORY_RUNTIME)
            range.VirtualStart = NO_VIRTUAL_ADDRESS;
    }
}
