#include "uefi/core/pages.h"

#include <algorithm>
#include <cstring>

#include "uefi/core/console.h"
#include "uefi/core/memory_map.h"
#include "uefi/core/pool.h"
#include "uefi/core/services.h"

namespace {

constexpr uint64_t ADDRESS_SPACE_END = uint64_t{1} << 32;

// Anything larger has no 32-bit size once it is rounded up to pages.
constexpr uint32_t LARGEST_ALLOCATION = -EFI_PAGE_SIZE;

EFI_STATUS allocate_pages_at(EFI_PHYSICAL_ADDRESS address, uint32_t size)
{
    if (size > LARGEST_ALLOCATION)
        return EFI_OUT_OF_RESOURCES;
    return boot_services().AllocatePages(AllocateAddress, EfiLoaderData, pages_for(size), &address);
}

// The kernel could never give hot-pluggable memory back if it were running from it.
bool is_free_and_fixed(const EFI_MEMORY_DESCRIPTOR& range)
{
    return range.Type == EfiConventionalMemory && !(range.Attribute & EFI_MEMORY_HOT_PLUGGABLE) &&
           range.PhysicalStart < ADDRESS_SPACE_END;
}

uint64_t reachable_end(const EFI_MEMORY_DESCRIPTOR& range)
{
    return std::min(range.PhysicalStart + range.NumberOfPages * EFI_PAGE_SIZE, ADDRESS_SPACE_END);
}

} // namespace

EFI_STATUS allocate_pages_below(uint32_t size, uint32_t& address, uint32_t limit)
{
    if (size > LARGEST_ALLOCATION)
        return EFI_OUT_OF_RESOURCES;

    // The firmware takes the highest address allowed, and replaces it with the one it has chosen.
    EFI_PHYSICAL_ADDRESS physical_address = align_down(limit + 1, EFI_PAGE_SIZE) - 1;
    auto status = boot_services().AllocatePages(AllocateMaxAddress, EfiLoaderData, pages_for(size),
                                                &physical_address);
    if (!failed(status))
        address = static_cast<uint32_t>(physical_address);
    return status;
}

EFI_STATUS allocate_first_fit_above(uint32_t size, uint32_t alignment, uint32_t& address,
                                    uint32_t minimum)
{
    if (size > LARGEST_ALLOCATION)
        return EFI_OUT_OF_RESOURCES;

    memory_map_record* record;
    if (auto status = fetch_memory_map(record, map_use::private_copy); failed(status))
        return status;
    pool_block map(record);

    alignment = std::max(alignment, EFI_PAGE_SIZE);
    uint32_t count = map->memory_map_size / map->descriptor_size;
    for (uint32_t index = 0; index < count; ++index) {
        const EFI_MEMORY_DESCRIPTOR& range = map->descriptor_at(index * map->descriptor_size);
        if (!is_free_and_fixed(range))
            continue;
        uint64_t start = align_up(std::max<uint64_t>(range.PhysicalStart, minimum), alignment);
        if (start + align_up(size, EFI_PAGE_SIZE) > reachable_end(range))
            continue;
        if (!failed(allocate_pages_at(start, size))) {
            address = static_cast<uint32_t>(start);
            return EFI_SUCCESS;
        }
    }
    return EFI_NOT_FOUND;
}

void free_pages_range(uint32_t size, uint32_t address)
{
    if (size != 0)
        boot_services().FreePages(address, pages_for(size));
}

EFI_STATUS move_image(uint32_t* image_address, uint32_t image_size, uint32_t allocation_size,
                      uint32_t preferred_address, uint32_t alignment, uint32_t minimum)
{
    if (image_address == nullptr || image_size == 0 || image_size > allocation_size)
        return EFI_INVALID_PARAMETER;

    uint32_t address = preferred_address;
    if (failed(allocate_pages_at(address, allocation_size))) {
        if (auto status = allocate_first_fit_above(allocation_size, alignment, address, minimum);
            failed(status)) {
            stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to allocate usable memory for kernel.\n");
            return status;
        }
    }
    memcpy(pointer_at(address), pointer_at(*image_address), image_size);
    *image_address = address;
    return EFI_SUCCESS;
}
