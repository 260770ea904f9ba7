#include "uefi/core/formatter.h"

#include <random>

#include <gtest/gtest.h>

namespace {

template <typename... Arguments>
std::string format(const char* text, Arguments... arguments)
{
    char buffer[64];
    int length = format_to_buffer(buffer, sizeof(buffer), text, arguments...);
    return length == int(strlen(buffer)) ? buffer : "(the length is wrong)";
}

struct format_case {
    std::string result;
    const char* expected;
};

void expect_all(std::initializer_list<format_case> cases)
{
    for (const auto& [result, expected] : cases)
        EXPECT_EQ(result, expected);
}

TEST(formatter, numbers_follow_their_flags_width_and_precision)
{
    auto* pointer = reinterpret_cast<void*>(0x1234);
    expect_all({
        {format("%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042"},
        {format("%+05d|%+ d|% d|%+u", 5, 5, 5, 5), "+0005|+5| 5|5"},
        {format("%010.4d|%-05d|%05.*d", 42, 1, -1, 2), "      0042|1    |00002"},
        {format("%.0d|%.d|%.3i|%d", 0, 0, -7, 0), "||-007|0"},
        {format("%#o|%#.3o|%#o|%#.0o", 8, 8, 0, 0), "010|010|0|0"},
        {format("%#x|%#.0x|%#X|%#08x|%#d", 0, 0, 255, 255, 9), "0x0||0XFF|0x0000ff|9"},
        {format("%p|%#p|%.2p|%llp", pointer, pointer, nullptr, pointer),
         "00001234|0x00001234|00|00001234"},
        {format("%*d|%.*d|%*.*d", -5, 3, -1, 7, 4, 2, 1), "3    |7|  01"},
    });
}

TEST(formatter, the_length_modifier_sets_the_size_of_the_value)
{
    expect_all({
        {format("%hd|%hhd|%hhu|%hx", 0x1FFFF, 0x1FF, 0x1FF, -1), "-1|-1|255|ffff"},
        {format("%.0hhu|%.0hhu", 0, 0x118), "|24"},
        {format("%ld|%lu|%lx", INT32_MIN, -1, 0x8000000E), "-2147483648|4294967295|8000000e"},
        {format("%lld|%lld", -1LL, INT64_MIN), "-1|-9223372036854775808"},
        {format("%llu|%llo", UINT64_MAX, UINT64_MAX),
         "18446744073709551615|1777777777777777777777"},
    });
}

TEST(formatter, decimal_digits_are_right_at_every_magnitude)
{
    std::mt19937_64 random;
    for (int i = 0; i < 20000; ++i) {
        unsigned long long value = random() >> i % 64;
        ASSERT_EQ(format("%llu", value), std::to_string(value));
    }
}

TEST(formatter, characters_and_strings)
{
    expect_all({
        {format("%05c|%-3c|%.0c|%%", 'D', 0x145, 'F'), "    D|E  |F|%"},
        {format("%s|%.2s|%-4s|%05s", "abc", "abc", "abc", "abc"), "abc|ab|abc |  abc"},
        {format("%s|%.5s|%8s|%.6ls", nullptr, nullptr, nullptr, nullptr),
         "(null)||  (null)|(null)"},
        {format("%ls|%8ls", u"\U0001F600", u"éA"), "\U0001F600|     éA"},
        {format("%.3ls|%.4ls|%.3ls", u"ééé", u"€AB",
                u"\xD800"
                u"A"),
         "é|€A|"},
        {format("%ls|%ls",
                u"\xDC00"
                u"A",
                u"\xD800"
                u"A"),
         "\uFFFDA|\uFFFDA"},
        {format("%.1lc|%lc|%lc", 0x120AC, 0xD800, 0), "€|\uFFFD|"},
    });
}

TEST(formatter, an_unknown_conversion_ends_the_output)
{
    for (const char* text : {"abc%ydef", "abc%5%def", "abc%", "abc%hls", "abc%zu"})
        EXPECT_EQ(format(text), "abc") << text;
}

TEST(formatter, a_cut_text_is_terminated_and_has_no_half_character)
{
    for (auto [size, expected] :
         {std::pair{7, "ab€z"}, {6, "ab€"}, {5, "ab"}, {3, "ab"}, {1, ""}}) {
        std::vector<char> buffer(size, '?');
        EXPECT_EQ(format_to_buffer(buffer.data(), size, "ab%lsz", u"€"), 6);
        EXPECT_STREQ(buffer.data(), expected);
    }
    EXPECT_EQ(format_to_buffer(nullptr, 0, "ab%lsz", u"€"), 6);
}

TEST(formatter, reads_nothing_past_the_precision)
{
    std::vector<char16_t> wide = {u'a', u'€', 0xD800};
    std::vector<char> narrow = {'a', 'b'};
    EXPECT_EQ(format("%.7ls", wide.data()), "a€");
    EXPECT_EQ(format("%.0ls", wide.data() + 3), "");
    EXPECT_EQ(format("%.2s", narrow.data()), "ab");
}

TEST(formatter, extreme_widths_do_not_overflow)
{
    char buffer[4];
    EXPECT_EQ(format_to_buffer(buffer, sizeof(buffer), "%2147483647d", 1), INT32_MAX);
    format_to_buffer(buffer, sizeof(buffer), "%*d%99999999999d", INT32_MIN, 1, 2);
    EXPECT_STREQ(buffer, "1  ");
}

} // namespace
