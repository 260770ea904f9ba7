// The table that describes the firmware's framebuffer to the kernel.
#pragma once

#include "uefi/firmware/graphics_output.h"

NAMED_GUID(FRAMEBUFFER_INFO_TABLE_GUID, 0xE03FC20A, 0x85DC, 0x406E, 0xB90E, 0x4AB502371D95);

constexpr uint8_t DISPLAY_TYPE_GOP_FRAMEBUFFER = 0x70;
constexpr uint32_t FB_FLAG_FILLED = 1 << 0;
constexpr uint32_t FB_FLAG_BASE_ABOVE_4G = 1 << 1;

// framebuffer_flags and base_address_high are not aligned.
struct [[gnu::packed, gnu::aligned(4)]] framebuffer_info
{
    uint8_t zero_00[15];
    uint8_t display_type;
    uint8_t zero_10[2];
    uint16_t width_pixels;
    uint16_t height_lines;
    uint16_t bits_per_pixel;
    uint32_t base_address_low;
    uint32_t framebuffer_bytes;
    uint8_t zero_20[4];
    uint16_t bytes_per_line;
    uint8_t red_bits, red_shift;
    uint8_t green_bits, green_shift;
    uint8_t blue_bits, blue_shift;
    uint8_t reserved_bits, reserved_shift;
    uint8_t zero_2e[4];
    uint16_t page_count;
    uint8_t zero_34[2];
    uint32_t framebuffer_flags;
    uint32_t base_address_high;
    uint8_t zero_3e[2];
};
static_assert(offsetof(framebuffer_info, display_type) == 0x0F);
static_assert(offsetof(framebuffer_info, bytes_per_line) == 0x24);
static_assert(offsetof(framebuffer_info, framebuffer_flags) == 0x36);
static_assert(sizeof(framebuffer_info) == 64);

extern "C" {

// Installs the table, all zero. Null on failure.
framebuffer_info* create_framebuffer_info_table();

// Removes and frees it. Does nothing for null.
void drop_framebuffer_info_table(framebuffer_info* info);

void fill_framebuffer_info(framebuffer_info& info, const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE& mode);

// From the lowest to the highest bit that a pixel uses.
uint8_t pixel_bit_span(EFI_GRAPHICS_PIXEL_FORMAT format, const EFI_PIXEL_BITMASK& masks);

// Clear bits inside the mask count towards its width. An empty mask gives 0 and 0.
void mask_to_position_and_size(uint32_t mask, uint8_t& shift, uint8_t& width);
}
