#include "uefi/core/digits.h"

namespace {

// Long addition in base 10000 of the four 16-bit parts, each times its weight:
//   2^16 = 6 5536     2^32 = 42 9496 7296     2^48 = 281 4749 7671 0656
// No sum reaches 1,125,520,956.
char* store_decimal_digits(char* end, uint64_t value)
{
    auto part = [value](int shift) { return static_cast<uint32_t>((value >> shift) & 0xFFFF); };
    uint32_t a0 = part(0), a1 = part(16), a2 = part(32), a3 = part(48);

    uint32_t carry = store_low_four_digits(end, a0 + 5536 * a1 + 7296 * a2 + 656 * a3);
    carry = store_low_four_digits(end - 4, carry + 6 * a1 + 9496 * a2 + 7671 * a3);
    carry = store_low_four_digits(end - 8, carry + 42 * a2 + 4749 * a3);
    carry = store_low_four_digits(end - 12, carry + 281 * a3);
    store_four_digits(end - 16, carry);

    char* first = end - 20;
    while (first != end && *first == '0')
        ++first;
    return first;
}

} // namespace

void store_four_digits(char* end, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        uint32_t tenth = value * 0xCCD >> 15;
        *--end = static_cast<char>('0' + value - tenth * 10);
        value = tenth;
    }
}

uint32_t store_low_four_digits(char* end, uint32_t value)
{
    auto quotient = static_cast<uint32_t>(value * uint64_t{0x346DC5D7} >> 43);
    store_four_digits(end, value - quotient * 10000);
    return quotient;
}

char* store_digits(char* end, uint64_t value, uint32_t base)
{
    if (base == 10)
        return store_decimal_digits(end, value);
    for (; value != 0; value = base == 8 ? value >> 3 : value >> 4)
        *--end = "0123456789ABCDEF"[value & (base - 1)];
    return end;
}
