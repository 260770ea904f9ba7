#include "uefi/core/option_numbers.h"

#include <string_view>

#include "lib/character_class.h"
#include "lib/number.h"

namespace {

// False when there is no digit; the value is then 0.
bool take_signed(const char*& cursor, int32_t& value)
{
    bool negative = *cursor == '-';
    if (negative)
        ++cursor;
    const char* digits = cursor;
    uint64_t magnitude = read_unsigned(cursor, BASE_FROM_PREFIX);
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return cursor != digits;
}

} // namespace

option_number read_option_number(const char** cursor, int32_t* value)
{
    if (cursor == nullptr || *cursor == nullptr || **cursor == '\0')
        return option_number::none;

    int32_t unwanted;
    if (!take_signed(*cursor, value != nullptr ? *value : unwanted))
        return option_number::none;
    if (**cursor == ',') {
        ++*cursor;
        return option_number::before_comma;
    }
    return **cursor == '-' ? option_number::range_start : option_number::last;
}

const char* read_option_number_list(const char* text, int32_t capacity, int32_t* values)
{
    // A single range can be longer than 32 bits can count; the index must not wrap into the array.
    int64_t index = 1;
    while (capacity == 0 || index < capacity) {
        int32_t& slot = values[capacity == 0 ? 0 : index];
        option_number found = read_option_number(&text, &slot);
        if (found == option_number::none)
            break;
        if (found != option_number::range_start) {
            ++index;
            if (found == option_number::last)
                break;
            continue;
        }

        // The range's end is left in the text, to be read as the next number.
        const char* ahead = ++text;
        int32_t start = slot, end;
        take_signed(ahead, end);
        if (end < start)
            break;
        int64_t length = int64_t{end} - start;
        for (int32_t i = 0; i < length && index + i < capacity; ++i)
            values[index + i] = start + i;
        index += length;
    }
    values[0] = static_cast<int32_t>(index - 1);
    return text;
}

uint64_t parse_size_with_suffix(const char* text, const char** end)
{
    uint64_t size = read_unsigned(text, BASE_FROM_PREFIX);
    uint64_t scaled = size;
    for (char suffix : std::string_view("kmgtpe")) {
        scaled <<= 10;
        if (to_lower_case(*text) == suffix) {
            size = scaled;
            ++text;
            break;
        }
    }
    if (end != nullptr)
        *end = text;
    return size;
}
