// The arithmetic of UTF-8 and UTF-16.
#pragma once

#include <cstdint>

constexpr char32_t HIGH_SURROGATE_FIRST = 0xD800;
constexpr char32_t LOW_SURROGATE_FIRST = 0xDC00;
constexpr char32_t SURROGATES_OF_EACH_KIND = 0x400;
constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;
constexpr char32_t FIRST_PAIRED_CODE_POINT = 0x10000;
constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

constexpr bool is_high_surrogate(char32_t unit)
{
    return unit - HIGH_SURROGATE_FIRST < SURROGATES_OF_EACH_KIND;
}

constexpr bool is_low_surrogate(char32_t unit)
{
    return unit - LOW_SURROGATE_FIRST < SURROGATES_OF_EACH_KIND;
}

constexpr bool is_surrogate(char32_t unit)
{
    return is_high_surrogate(unit) || is_low_surrogate(unit);
}

constexpr uint32_t utf8_length(char32_t code_point)
{
    return code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
}

// Reads one character and moves past it; a lone surrogate reads as U+FFFD. After a high surrogate
// the next unit is looked at, so the caller must know that there is one.
inline char32_t take_utf16_character(const char16_t*& cursor)
{
    char32_t unit = *cursor++;
    if (is_high_surrogate(unit) && is_low_surrogate(*cursor)) {
        return FIRST_PAIRED_CODE_POINT + (unit - HIGH_SURROGATE_FIRST) * SURROGATES_OF_EACH_KIND +
               (*cursor++ - LOW_SURROGATE_FIRST);
    }
    return is_surrogate(unit) ? REPLACEMENT_CHARACTER : unit;
}
