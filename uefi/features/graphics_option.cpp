#include "uefi/features/graphics_option.h"

#include "lib/character_class.h"
#include "lib/number.h"
#include "lib/string.h"
#include "uefi/firmware/graphics_output.h"

framebuffer_wish framebuffer_option;

namespace {

bool take_word(const char*& cursor, const char* word)
{
    if (!has_prefix(cursor, word))
        return false;
    cursor += strlen(word);
    return true;
}

bool take_decimal(const char*& cursor, uint32_t& value)
{
    if (!is_digit(*cursor))
        return false;
    value = static_cast<uint32_t>(read_unsigned(cursor, 10));
    return true;
}

bool take_resolution(const char*& cursor, framebuffer_wish& wish)
{
    wish = {FB_OPTION_RESOLUTION, 0, 0, FB_FORMAT_ANY, 0};
    if (!take_decimal(cursor, wish.mode_or_width) || !take_word(cursor, "x") ||
        !take_decimal(cursor, wish.height))
        return false;
    if (!take_word(cursor, "-"))
        return true;

    uint32_t depth;
    if (take_word(cursor, "rgb"))
        wish.pixel_format = PixelRedGreenBlueReserved8BitPerColor;
    else if (take_word(cursor, "bgr"))
        wish.pixel_format = PixelBlueGreenRedReserved8BitPerColor;
    else if (take_decimal(cursor, depth))
        wish.depth = static_cast<uint8_t>(depth);
    else
        return false;
    return true;
}

// Changes the fields that the item names. What it leaves after a failure is of no use.
bool parse_item(const char* cursor, framebuffer_wish& wish)
{
    if (take_word(cursor, "mode=")) {
        wish.kind = FB_OPTION_MODE;
        wish.mode_or_width = static_cast<uint32_t>(read_unsigned(cursor, BASE_FROM_PREFIX));
    } else if (take_word(cursor, "auto")) {
        wish.kind = FB_OPTION_AUTO;
    } else if (take_word(cursor, "list")) {
        wish.kind = FB_OPTION_LIST;
    } else if (!take_resolution(cursor, wish)) {
        return false;
    }
    return ends_list_item(*cursor);
}

} // namespace

void parse_framebuffer_option(const char* text)
{
    for (; *text != '\0'; text = next_list_item(text)) {
        framebuffer_wish wish = framebuffer_option;
        if (parse_item(text, wish))
            framebuffer_option = wish;
    }
}
