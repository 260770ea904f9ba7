#include "uefi/features/graphics.h"

#include <optional>
#include <span>

#include "uefi/core/console.h"
#include "uefi/core/pool.h"
#include "uefi/core/services.h"
#include "uefi/features/graphics_option.h"
#include "uefi/features/key_wait.h"

namespace {

constexpr uint32_t KEY_WAIT_MICROSECONDS = 10'000'000;

using display = EFI_GRAPHICS_OUTPUT_PROTOCOL;
using mode_information = EFI_GRAPHICS_OUTPUT_MODE_INFORMATION;

// The kernel needs a framebuffer: the firmware's Blt goes with boot services.
bool is_usable(const mode_information& mode)
{
    return mode.PixelFormat <= PixelBitMask;
}

uint8_t bit_span(const mode_information& mode)
{
    return pixel_bit_span(mode.PixelFormat, mode.PixelInformation);
}

bool has_mode(const display& device)
{
    return device.Mode != nullptr && device.Mode->Info != nullptr;
}

// The display that the console is on, or else the first; null when none is usable.
display* choose_display(std::span<EFI_HANDLE> handles, const EFI_GUID& protocol)
{
    display* fallback = nullptr;
    for (EFI_HANDLE handle : handles) {
        display* device;
        if (failed(handle_protocol(handle, device, &protocol)) || !has_mode(*device) ||
            !is_usable(*device->Mode->Info))
            continue;
        void* marker;
        if (!failed(handle_protocol(handle, marker, &ACTIVE_CONSOLE_MARKER_GUID)))
            return device;
        if (fallback == nullptr)
            fallback = device;
    }
    return fallback;
}

// A copy, since the firmware's own block is freed at once.
std::optional<mode_information> query_mode(display& device, uint32_t number)
{
    UINTN size;
    mode_information* lent;
    if (failed(device.QueryMode(&device, number, &size, &lent)))
        return std::nullopt;
    pool_block mode(lent);
    return *mode;
}

// Nothing if the mode is the current one, cannot be queried or has no framebuffer.
std::optional<mode_information> query_other_usable_mode(display& device, uint32_t number)
{
    if (number == device.Mode->Mode)
        return std::nullopt;
    auto mode = query_mode(device, number);
    if (mode && !is_usable(*mode))
        mode.reset();
    return mode;
}

uint32_t choose_by_number(display& device, uint32_t number)
{
    uint32_t current = device.Mode->Mode;
    if (number == current)
        return current;

    if (number >= device.Mode->MaxMode)
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Requested mode is invalid\n");
    else if (auto mode = query_mode(device, number); !mode)
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Couldn't get mode information\n");
    else if (!is_usable(*mode))
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Invalid PixelFormat\n");
    else
        return number;
    return current;
}

bool matches(const mode_information& mode, const framebuffer_wish& wish)
{
    return mode.HorizontalResolution == wish.mode_or_width &&
           mode.VerticalResolution == wish.height &&
           (wish.pixel_format < 0 || wish.pixel_format == mode.PixelFormat) &&
           (wish.depth == 0 || wish.depth == bit_span(mode));
}

uint32_t choose_by_resolution(display& device, const framebuffer_wish& wish)
{
    if (matches(*device.Mode->Info, wish))
        return device.Mode->Mode;
    for (uint32_t number = 0; number < device.Mode->MaxMode; ++number) {
        if (auto mode = query_other_usable_mode(device, number); mode && matches(*mode, wish))
            return number;
    }
    stub_print(MESSAGE_LEVEL_ERROR "ERROR: Couldn't find requested mode\n");
    return device.Mode->Mode;
}

// The area decides, and between equal areas the bit span.
uint64_t merit(const mode_information& mode)
{
    uint32_t area = mode.HorizontalResolution * mode.VerticalResolution;
    return (uint64_t{area} << 32) | bit_span(mode);
}

uint32_t choose_largest(display& device)
{
    uint32_t best = device.Mode->Mode;
    uint64_t best_merit = merit(*device.Mode->Info);
    for (uint32_t number = 0; number < device.Mode->MaxMode; ++number) {
        if (auto mode = query_other_usable_mode(device, number);
            mode && merit(*mode) > best_merit) {
            best = number;
            best_merit = merit(*mode);
        }
    }
    return best;
}

const char* format_name(EFI_GRAPHICS_PIXEL_FORMAT format)
{
    switch (format) {
    case PixelRedGreenBlueReserved8BitPerColor:
        return "rgb";
    case PixelBlueGreenRedReserved8BitPerColor:
        return "bgr";
    case PixelBitMask:
        return "";
    case PixelBltOnly:
        return "blt";
    default:
        return "xxx";
    }
}

// The user asked for this, so it prints even under "quiet". The line of a usable mode ends as
// the option would be written to choose it.
void list_modes(display& device)
{
    stub_print("Available graphics modes are 0-%u\n", device.Mode->MaxMode - 1);
    console_write_utf8("  * = current mode\n  - = unusable mode\n");
    for (uint32_t number = 0; number < device.Mode->MaxMode; ++number) {
        auto mode = query_mode(device, number);
        if (!mode)
            continue;
        stub_print("Mode %3u %c%c: Resolution %ux%u-%s%.0hhu\n", number,
                   number == device.Mode->Mode ? '*' : ' ', is_usable(*mode) ? ' ' : '-',
                   mode->HorizontalResolution, mode->VerticalResolution,
                   format_name(mode->PixelFormat),
                   mode->PixelFormat == PixelBitMask ? bit_span(*mode) : 0);
    }
}

void give_time_to_read()
{
    console_write_utf8("\nPress any key to continue (or wait 10 seconds)\n");
    EFI_INPUT_KEY key;
    auto status = await_key_with_timeout(KEY_WAIT_MICROSECONDS, key);
    if (failed(status) && status != EFI_TIMEOUT) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Unable to read key, continuing in 10 seconds\n");
        boot_services().Stall(KEY_WAIT_MICROSECONDS);
    }
}

uint32_t choose_mode(display& device, const framebuffer_wish& wish)
{
    switch (wish.kind) {
    case FB_OPTION_MODE:
        return choose_by_number(device, wish.mode_or_width);
    case FB_OPTION_RESOLUTION:
        return choose_by_resolution(device, wish);
    case FB_OPTION_AUTO:
        return choose_largest(device);
    case FB_OPTION_LIST:
        list_modes(device);
        give_time_to_read();
        [[fallthrough]];
    default:
        return device.Mode->Mode;
    }
}

} // namespace

EFI_STATUS configure_graphics_output(framebuffer_info& info, const EFI_GUID& protocol,
                                     UINTN handles_size)
{
    pool_block<EFI_HANDLE> handles;
    if (auto status = handles.allocate(EfiLoaderData, handles_size); failed(status))
        return status;
    if (auto status = locate_handles(protocol, handles_size, handles.get()); failed(status))
        return status;
    display* device = choose_display({handles.get(), handles_size / sizeof(EFI_HANDLE)}, protocol);
    if (device == nullptr)
        return EFI_NOT_FOUND;

    uint32_t chosen = choose_mode(*device, framebuffer_option);
    if (chosen != device->Mode->Mode && failed(device->SetMode(device, chosen)))
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to set requested mode\n");
    fill_framebuffer_info(info, *device->Mode);
    return EFI_SUCCESS;
}
