#include "uefi/features/framebuffer_info.h"

#include <bit>

#include "uefi/core/pool.h"
#include "uefi/core/services.h"

namespace {

constexpr EFI_PIXEL_BITMASK RGB_MASKS = {0x0000FF, 0x00FF00, 0xFF0000, 0xFF000000};
constexpr EFI_PIXEL_BITMASK BGR_MASKS = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000};

const EFI_PIXEL_BITMASK& channel_masks(const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION& mode)
{
    if (mode.PixelFormat == PixelBitMask)
        return mode.PixelInformation;
    return mode.PixelFormat == PixelRedGreenBlueReserved8BitPerColor ? RGB_MASKS : BGR_MASKS;
}

void describe_pixels(framebuffer_info& info, const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION& mode)
{
    const EFI_PIXEL_BITMASK& masks = channel_masks(mode);
    mask_to_position_and_size(masks.RedMask, info.red_shift, info.red_bits);
    mask_to_position_and_size(masks.GreenMask, info.green_shift, info.green_bits);
    mask_to_position_and_size(masks.BlueMask, info.blue_shift, info.blue_bits);
    mask_to_position_and_size(masks.ReservedMask, info.reserved_shift, info.reserved_bits);
    info.bits_per_pixel = static_cast<uint16_t>(info.red_bits + info.green_bits + info.blue_bits +
                                                info.reserved_bits);
    info.bytes_per_line = static_cast<uint16_t>(mode.PixelsPerScanLine * info.bits_per_pixel / 8);
}

} // namespace

void mask_to_position_and_size(uint32_t mask, uint8_t& shift, uint8_t& width)
{
    shift = static_cast<uint8_t>(mask != 0 ? std::countr_zero(mask) : 0);
    width = static_cast<uint8_t>(std::bit_width(mask >> shift));
}

uint8_t pixel_bit_span(EFI_GRAPHICS_PIXEL_FORMAT format, const EFI_PIXEL_BITMASK& masks)
{
    if (format != PixelBitMask)
        return 32;
    uint8_t shift, span;
    mask_to_position_and_size(masks.RedMask | masks.GreenMask | masks.BlueMask | masks.ReservedMask,
                              shift, span);
    return span;
}

void fill_framebuffer_info(framebuffer_info& info, const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE& mode)
{
    info.display_type = DISPLAY_TYPE_GOP_FRAMEBUFFER;
    info.width_pixels = static_cast<uint16_t>(mode.Info->HorizontalResolution);
    info.height_lines = static_cast<uint16_t>(mode.Info->VerticalResolution);
    info.base_address_low = static_cast<uint32_t>(mode.FrameBufferBase);
    info.base_address_high = static_cast<uint32_t>(mode.FrameBufferBase >> 32);
    info.page_count = 1;
    describe_pixels(info, *mode.Info);
    info.framebuffer_bytes = uint32_t{info.bytes_per_line} * info.height_lines;
    info.framebuffer_flags =
        FB_FLAG_FILLED | (info.base_address_high != 0 ? FB_FLAG_BASE_ABOVE_4G : 0);
}

framebuffer_info* create_framebuffer_info_table()
{
    pool_block<framebuffer_info> info;
    if (failed(info.allocate(EfiACPIReclaimMemory)))
        return nullptr;
    *info = {};
    if (failed(install_table(FRAMEBUFFER_INFO_TABLE_GUID, info.get())))
        return nullptr;
    return info.pass_to_caller();
}

void drop_framebuffer_info_table(framebuffer_info* info)
{
    if (info == nullptr)
        return;
    remove_table(FRAMEBUFFER_INFO_TABLE_GUID);
    free_pool(info);
}
