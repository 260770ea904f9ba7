// Whole pages of EfiLoaderData. Sizes are in bytes; an address is written only on success.
#pragma once

#include <utility>

#include "lib/address.h"
#include "uefi/firmware/memory.h"

constexpr uint32_t NO_ADDRESS_LIMIT = 0xFFFFFFFF;

constexpr uint32_t pages_for(uint32_t size)
{
    return size / EFI_PAGE_SIZE + (size % EFI_PAGE_SIZE != 0);
}

extern "C" {

// Pages whose last byte is at or below the limit, which is at least 0xFFF.
[[nodiscard]] EFI_STATUS allocate_pages_below(uint32_t size, uint32_t& address, uint32_t limit);

// The first free range in the order of the memory map that is aligned (to a power of two), begins
// at or above the minimum and ends below 4 GiB.
[[nodiscard]] EFI_STATUS allocate_first_fit_above(uint32_t size, uint32_t alignment,
                                                  uint32_t& address, uint32_t minimum);

// Does nothing for size 0.
void free_pages_range(uint32_t size, uint32_t address);

// Copies an image into new pages at the preferred address, or else at the first fit, and updates
// its address. The old pages stay allocated.
[[nodiscard]] EFI_STATUS move_image(uint32_t* image_address, uint32_t image_size,
                                    uint32_t allocation_size, uint32_t preferred_address,
                                    uint32_t alignment, uint32_t minimum);
}

// Owns pages, and frees them unless they have been passed on. Address 0 is memory like any other,
// so it is the size that says whether there are any.
class page_block {
public:
    page_block() = default;
    page_block(const page_block&) = delete;
    page_block& operator=(const page_block&) = delete;
    ~page_block() { free_pages_range(bytes, start); }

    [[nodiscard]] EFI_STATUS allocate_below(uint32_t size, uint32_t limit)
    {
        auto status = allocate_pages_below(size, start, limit);
        if (!failed(status))
            bytes = size;
        return status;
    }

    void adopt(uint32_t address, uint32_t size)
    {
        start = address;
        bytes = size;
    }

    void swap(page_block& other)
    {
        std::swap(start, other.start);
        std::swap(bytes, other.bytes);
    }

    uint32_t address() const { return start; }
    uint32_t size() const { return bytes; }
    uint8_t* data() const { return pointer_at(start); }

    [[nodiscard]] uint32_t pass_to_caller()
    {
        bytes = 0;
        return start;
    }

    void leave_to_kernel() { bytes = 0; }

private:
    uint32_t start = 0;
    uint32_t bytes = 0;
};
