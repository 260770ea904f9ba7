// Character classes of Latin-1.
#pragma once

#include <array>
#include <cstdint>

enum character_class : uint8_t {
    CLASS_WHITE_SPACE = 1,
    CLASS_DIGIT = 2,
    CLASS_HEX_DIGIT = 4,
};

extern const std::array<uint8_t, 256> character_class_table;

inline bool has_class(char character, character_class wanted)
{
    return character_class_table[static_cast<uint8_t>(character)] & wanted;
}

inline bool is_white_space(char character)
{
    return has_class(character, CLASS_WHITE_SPACE);
}

inline bool is_digit(char character)
{
    return has_class(character, CLASS_DIGIT);
}

inline bool is_hex_digit(char character)
{
    return has_class(character, CLASS_HEX_DIGIT);
}

// For ASCII letters; digits come back unchanged.
constexpr char to_lower_case(char character)
{
    return static_cast<char>(character | 0x20);
}
