#include "lib/number.h"

#include "lib/character_class.h"

namespace {

unsigned take_base_prefix(const char*& cursor)
{
    if (cursor[0] != '0')
        return 10;
    if (to_lower_case(cursor[1]) != 'x' || !is_hex_digit(cursor[2]))
        return 8;
    cursor += 2;
    return 16;
}

unsigned digit_value(char digit)
{
    return is_digit(digit) ? digit - '0' : to_lower_case(digit) - 'a' + 10;
}

} // namespace

uint64_t read_unsigned(const char*& cursor, unsigned base)
{
    if (base == BASE_FROM_PREFIX)
        base = take_base_prefix(cursor);
    uint64_t value = 0;
    for (; is_hex_digit(*cursor) && digit_value(*cursor) < base; ++cursor)
        value = value * base + digit_value(*cursor);
    return value;
}
