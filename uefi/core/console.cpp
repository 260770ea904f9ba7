#include "uefi/core/console.h"

#include <bit>

#include "uefi/core/formatter.h"
#include "uefi/core/services.h"
#include "uefi/core/settings.h"
#include "uefi/core/unicode.h"

namespace {

constexpr uint32_t PRINT_BUFFER_SIZE = 256;
constexpr uint32_t CONSOLE_STAGING_UNITS = 130;
constexpr uint32_t CONSOLE_FLUSH_LIMIT = 125;
static_assert(CONSOLE_FLUSH_LIMIT + 2 < CONSOLE_STAGING_UNITS, "one more character must fit");

constexpr int NO_LEVEL = -1;

// Moves the format past its marker, if it has one. The marker 'c' continues an earlier message.
int take_level(const char*& format)
{
    if (format[0] != MESSAGE_LEVEL_MARKER[0])
        return NO_LEVEL;
    char level = format[1];
    bool is_level = level >= '0' && level <= '7';
    if (is_level || level == 'c')
        format += 2;
    return is_level ? level - '0' : NO_LEVEL;
}

// Reads one character and moves past it. A byte that begins no valid sequence stands for itself.
char32_t take_utf8_character(const char*& cursor)
{
    auto lead = static_cast<uint8_t>(*cursor++);
    auto length = static_cast<uint32_t>(std::countl_one(lead));
    if (length < 2 || length > 4)
        return lead;

    char32_t code_point = lead & (0x7F >> length); // the bits below the length marker
    for (uint32_t i = 0; i < length - 1; ++i) {
        if ((cursor[i] & 0xC0) != 0x80)
            return lead;
        code_point = (code_point << 6) | (cursor[i] & 0x3F);
    }
    if (code_point > LAST_CODE_POINT || is_surrogate(code_point) ||
        utf8_length(code_point) != length)
        return lead;
    cursor += length - 1;
    return code_point;
}

} // namespace

EFI_STATUS console_output_utf16(const char16_t* text)
{
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* output = firmware_system_table->ConOut;
    return output->OutputString(output, text);
}

void console_write_utf8(const char* text)
{
    char16_t staged[CONSOLE_STAGING_UNITS];
    uint32_t count = 0;
    auto stage = [&](char32_t unit) { staged[count++] = static_cast<char16_t>(unit); };

    while (*text != '\0') {
        char32_t character = take_utf8_character(text);
        if (character == '\n')
            stage('\r');
        if (character < FIRST_PAIRED_CODE_POINT) {
            stage(character);
        } else {
            character -= FIRST_PAIRED_CODE_POINT;
            stage(HIGH_SURROGATE_FIRST + character / SURROGATES_OF_EACH_KIND);
            stage(LOW_SURROGATE_FIRST + character % SURROGATES_OF_EACH_KIND);
        }

        if (count > CONSOLE_FLUSH_LIMIT || *text == '\0') {
            stage(0);
            console_output_utf16(staged);
            count = 0;
        }
    }
}

int stub_print(const char* format, ...)
{
    int level = take_level(format);
    if (level >= message_level_threshold)
        return 0;
    if (level != NO_LEVEL)
        console_write_utf8("EFI stub: ");

    char text[PRINT_BUFFER_SIZE];
    va_list arguments;
    va_start(arguments, format);
    int length = format_to_buffer_va(text, sizeof(text), format, arguments);
    va_end(arguments);

    console_write_utf8(text);
    if (static_cast<uint32_t>(length) >= sizeof(text)) {
        console_write_utf8("[Message truncated]\n");
        return -1;
    }
    return length;
}
