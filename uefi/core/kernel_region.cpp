#include "uefi/core/kernel_region.h"

#include "image/layout.h"
#include "image/payload.h"
#include "lib/byte_order.h"
#include "uefi/core/console.h"
#include "uefi/core/pages.h"

namespace {

constexpr uint32_t KERNEL_BASE_ALIGN = 0x200000;

// Enough to hold an aligned region wherever the allocation begins.
constexpr uint32_t KERNEL_REGION_ALLOC_SIZE = KERNEL_RESERVE_SIZE + KERNEL_BASE_ALIGN;

static_assert(KERNEL_RESERVE_OFFSET + SECTION_TABLE_SIZE <= PAYLOAD_BASE_OFFSET,
              "the start-up may build its section table below the kernel");

EFI_STATUS allocate_if_kernel_fits(uint32_t& start)
{
    // Nothing bounds the decompressor's output, so this is the last chance to refuse.
    if (load_le32(payload_size_word) > KERNEL_REGION_ROOM)
        return EFI_OUT_OF_RESOURCES;
    return allocate_first_fit_above(KERNEL_REGION_ALLOC_SIZE, EFI_PAGE_SIZE, start, 0);
}

// The kernel does not use the first pages above its base, so the base may lie a little below what
// we were given.
uint32_t choose_kernel_base(uint32_t start)
{
    if (start % KERNEL_BASE_ALIGN <= KERNEL_RESERVE_OFFSET)
        return align_down(start, KERNEL_BASE_ALIGN);
    uint32_t kernel_base = align_up(start, KERNEL_BASE_ALIGN);
    stub_print(MESSAGE_LEVEL_INFO "Free memory starts at 0x%lx, setting kernel_base to 0x%lx\n",
               start, kernel_base);
    return kernel_base;
}

} // namespace

EFI_STATUS reserve_kernel_region(kernel_area& area)
{
    uint32_t start;
    if (auto status = allocate_if_kernel_fits(start); failed(status)) {
        stub_print(MESSAGE_LEVEL_ERROR
                   "ERROR: Unable to allocate memory for uncompressed kernel.\n");
        return status;
    }

    uint32_t kernel_base = choose_kernel_base(start);
    area = {
        .image_addr = kernel_base + PAYLOAD_BASE_OFFSET,
        .reserve_addr = kernel_base + KERNEL_RESERVE_OFFSET,
        .reserve_length = KERNEL_RESERVE_SIZE,
    };

    uint32_t reserve_end = area.reserve_addr + area.reserve_length;
    free_pages_range(area.reserve_addr - start, start);
    free_pages_range(start + KERNEL_REGION_ALLOC_SIZE - reserve_end, reserve_end);

    stub_print(MESSAGE_LEVEL_DEBUG "DEBUG: image addr == 0x%lx, reserve_addr == 0x%lx\n",
               area.image_addr, area.reserve_addr);
    return EFI_SUCCESS;
}
