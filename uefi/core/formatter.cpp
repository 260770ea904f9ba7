#include "uefi/core/formatter.h"

#include <algorithm>
#include <string_view>

#include "lib/address.h"
#include "lib/character_class.h"
#include "lib/number.h"
#include "lib/string.h"
#include "uefi/core/digits.h"
#include "uefi/core/unicode.h"

namespace {

// Counts every byte, and stores those that fit.
struct output {
    char* buffer;
    uint32_t size;
    uint32_t count = 0;

    void put(char byte)
    {
        if (count < size)
            buffer[count] = byte;
        ++count;
    }

    void put(std::string_view text)
    {
        for (char byte : text)
            put(byte);
    }

    void fill(char byte, uint32_t times)
    {
        for (; times != 0 && count < size; --times)
            put(byte);
        count += times;
    }

    // A sequence is stored only if the terminator fits after it; otherwise the text ends before it.
    void put_utf8(char32_t code_point)
    {
        uint32_t length = utf8_length(code_point);
        if (length == 1)
            return put(static_cast<char>(code_point));
        if (count >= size || size - count <= length) {
            put('\0');
            count += length - 1;
            return;
        }
        // The first byte begins with as many ones as there are bytes; each later one has six bits.
        uint32_t length_marker = 0xFF00u >> length;
        uint32_t shift = 6 * (length - 1);
        put(static_cast<char>(length_marker | (code_point >> shift)));
        while (shift != 0) {
            shift -= 6;
            put(static_cast<char>(0x80 | ((code_point >> shift) & 0x3F)));
        }
    }
};

enum class length_modifier : uint8_t {
    none,
    hh,
    h,
    l,
    ll,
};

struct conversion {
    bool left_justify = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero_pad = false;
    length_modifier length = length_modifier::none;
    char letter = '\0';
    uint32_t width = 0;
    int32_t precision = -1;

    bool has_precision() const { return precision >= 0; }
    bool is_signed() const { return letter == 'd' || letter == 'i'; }
    uint32_t byte_budget() const { return has_precision() ? precision : INT32_MAX; }
    uint32_t padding(uint32_t used) const { return width > used ? width - used : 0; }
};

bool apply_flag(conversion& field, char flag)
{
    switch (flag) {
    case '-':
        field.left_justify = true;
        return true;
    case '+':
        field.plus = true;
        return true;
    case ' ':
        field.space = true;
        return true;
    case '#':
        field.alternate = true;
        return true;
    case '0':
        field.zero_pad = true;
        return true;
    default:
        return false;
    }
}

length_modifier take_length(const char*& cursor)
{
    char letter = *cursor;
    if (letter != 'h' && letter != 'l')
        return length_modifier::none;
    ++cursor;
    if (*cursor != letter)
        return letter == 'h' ? length_modifier::h : length_modifier::l;
    ++cursor;
    return letter == 'h' ? length_modifier::hh : length_modifier::ll;
}

// From after the '%' up to the conversion letter, on which the cursor is left.
conversion parse_conversion(const char*& cursor, va_list& arguments)
{
    conversion field;
    while (apply_flag(field, *cursor))
        ++cursor;

    int32_t width = read_field_number(cursor, arguments);
    field.left_justify |= width < 0;
    field.width = width < 0 ? -static_cast<uint32_t>(width) : width;

    if (*cursor == '.')
        field.precision = read_field_number(++cursor, arguments);
    if (field.left_justify || field.has_precision())
        field.zero_pad = false;

    field.length = take_length(cursor);
    field.letter = *cursor;
    return field;
}

void pad_before(output& out, const conversion& field, uint32_t used)
{
    if (!field.left_justify)
        out.fill(' ', field.padding(used));
}

void pad_after(output& out, const conversion& field, uint32_t used)
{
    if (field.left_justify)
        out.fill(' ', field.padding(used));
}

// Sign-extended for a signed conversion.
uint64_t take_integer(const conversion& field, va_list& arguments)
{
    if (field.letter == 'p')
        return address_of(va_arg(arguments, const void*));
    if (field.length == length_modifier::ll)
        return va_arg(arguments, unsigned long long);

    int unused_bits = field.length == length_modifier::hh  ? 24
                      : field.length == length_modifier::h ? 16
                                                           : 0;
    uint32_t top_aligned = va_arg(arguments, unsigned) << unused_bits;
    if (field.is_signed())
        return static_cast<int32_t>(top_aligned) >> unused_bits;
    return top_aligned >> unused_bits;
}

// Leaves the magnitude in the value.
std::string_view take_sign(const conversion& field, uint64_t& value)
{
    if (static_cast<int64_t>(value) < 0) {
        value = -value;
        return "-";
    }
    return field.plus ? "+" : field.space ? " " : "";
}

void format_number(output& out, const conversion& field, uint32_t base, uint64_t value)
{
    std::string_view prefix;
    if (field.is_signed())
        prefix = take_sign(field, value);

    char scratch[MOST_DIGITS];
    char* end = std::end(scratch);
    char* first = store_digits(end, value, base);
    auto digits = static_cast<uint32_t>(end - first);

    uint32_t fewest_places = field.letter == 'p' ? 8 : 1;
    uint32_t places =
        std::max<uint32_t>(field.has_precision() ? field.precision : fewest_places, digits);
    if (field.alternate && base == 8 && places == digits)
        ++places;
    if (field.alternate && base == 16 && places != 0)
        prefix = field.letter == 'X' ? "0X" : "0x";

    auto prefix_length = static_cast<uint32_t>(prefix.size());
    if (field.zero_pad)
        places += field.padding(prefix_length + places);

    pad_before(out, field, prefix_length + places);
    out.put(prefix);
    out.fill('0', places - digits);
    for (; first != end; ++first)
        out.put(field.letter == 'X' ? *first : to_lower_case(*first));
    pad_after(out, field, prefix_length + places);
}

void format_bytes(output& out, const conversion& field, const char* text, uint32_t length)
{
    pad_before(out, field, length);
    out.put({text, length});
    pad_after(out, field, length);
}

// The text need not be terminated, so no unit is read once the budget is spent. That is also why a
// high surrogate with just three bytes left ends it: only the next unit could tell if it fits.
uint32_t measure_wide_text(const char16_t* text, uint32_t budget)
{
    uint32_t total = 0;
    while (total < budget && *text != 0) {
        uint32_t least = is_high_surrogate(*text) ? 4 : utf8_length(*text);
        if (least > budget - total)
            break;
        total += utf8_length(take_utf16_character(text));
    }
    return total;
}

void format_wide_text(output& out, const conversion& field, const char16_t* text, uint32_t budget)
{
    uint32_t length = measure_wide_text(text, budget);
    pad_before(out, field, length);
    for (uint32_t end = out.count + length; out.count != end;)
        out.put_utf8(take_utf16_character(text));
    pad_after(out, field, length);
}

void format_character(output& out, const conversion& field, int argument)
{
    if (field.length == length_modifier::l) {
        const char16_t text[] = {static_cast<char16_t>(argument), 0};
        format_wide_text(out, field, text, INT32_MAX);
    } else {
        auto byte = static_cast<char>(argument);
        format_bytes(out, field, &byte, 1);
    }
}

void format_string(output& out, const conversion& field, const void* argument)
{
    constexpr std::string_view NULL_TEXT = "(null)";
    uint32_t budget = field.byte_budget();
    if (argument == nullptr) {
        format_bytes(out, field, NULL_TEXT.data(),
                     budget < NULL_TEXT.size() ? 0 : NULL_TEXT.size());
    } else if (field.length == length_modifier::l) {
        format_wide_text(out, field, static_cast<const char16_t*>(argument), budget);
    } else {
        auto* text = static_cast<const char*>(argument);
        format_bytes(out, field, text, static_cast<uint32_t>(strnlen(text, budget)));
    }
}

// 0 for a letter that is not a number's.
uint32_t base_of(char letter)
{
    if (letter == 'd' || letter == 'i' || letter == 'u')
        return 10;
    if (letter == 'x' || letter == 'X' || letter == 'p')
        return 16;
    return letter == 'o' ? 8 : 0;
}

// False for an unknown conversion.
bool format_conversion(output& out, const conversion& field, va_list& arguments)
{
    if (field.letter == 'c')
        format_character(out, field, va_arg(arguments, int));
    else if (field.letter == 's')
        format_string(out, field, va_arg(arguments, const void*));
    else if (uint32_t base = base_of(field.letter))
        format_number(out, field, base, take_integer(field, arguments));
    else
        return false;
    return true;
}

} // namespace

int32_t read_field_number(const char*& cursor, va_list& arguments)
{
    if (*cursor != '*')
        return static_cast<int32_t>(read_unsigned(cursor, 10));
    ++cursor;
    return va_arg(arguments, int);
}

int format_to_buffer_va(char* buffer, uint32_t size, const char* format, va_list arguments)
{
    // Only a local list can be passed on by reference under every ABI.
    va_list remaining;
    va_copy(remaining, arguments);
    output out = {buffer, size};
    for (; *format != '\0'; ++format) {
        if (*format != '%') {
            out.put(*format);
            continue;
        }
        ++format;
        if (*format == '%') {
            out.put('%');
            continue;
        }
        conversion field = parse_conversion(format, remaining);
        if (!format_conversion(out, field, remaining))
            break;
    }
    va_end(remaining);

    if (size != 0)
        buffer[std::min(out.count, size - 1)] = '\0';
    return static_cast<int>(out.count);
}

int format_to_buffer(char* buffer, uint32_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = format_to_buffer_va(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}
