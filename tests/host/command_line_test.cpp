#include "uefi/core/command_line.h"

#include "tests/host/stub_test.h"

using namespace std::string_literals;

namespace {

TEST(command_line, is_the_load_options_in_utf8_up_to_their_end)
{
    struct {
        std::u16string options;
        std::string line;
        int32_t size;
    } cases[] = {
        {u"", "", 1},
        {u"a b", "a b", 4},
        {u"a b\0more"s, "a b", 4},
        {u"\"a\r\nmore\"", "\"a\r", 4},
        {u"é€\U0001F600", "é€\U0001F600", 10},
        {u"\x7F\x80\u07FF\u0800\uFFFF\U00010000", "\x7F\u0080\u07FF\u0800\uFFFF\U00010000", 16},
        {u"\xD800x\xDC00", "\uFFFDx\uFFFD", 8},
        {u"x\xD800", "x", 2},
        {u"x\xD800\n", "x", 5},
        {std::u16string(1023, 'x'), std::string(1023, 'x'), 1024},
    };
    for (const auto& row : cases) {
        checked_firmware firmware;
        firmware.set_load_options(row.options);
        int32_t size;
        EXPECT_EQ(load_options_to_command_line(firmware.image, size), row.line);
        EXPECT_EQ(size, row.size) << row.line;
        EXPECT_EQ(firmware.console(), "");
    }
}

TEST(command_line, too_long_a_line_is_cut_at_white_space_outside_quotes)
{
    auto xs = [](size_t count) { return std::u16string(count, 'x'); };
    std::pair<std::u16string, size_t> cases[] = {
        {xs(1024), 0},
        {xs(1023) + u" more", 1023},
        {u"a b\t" + xs(1020), 3},
        {u"a \"b c\"" + xs(1020), 1},
        {u"a \"b c\" " + xs(1020), 7},
        {u"a b\r" + xs(1020), 3},
        {u"a b\u00A0" + xs(1020), 1},
        {u"ab " + xs(1019) + u"€", 2},
    };
    for (const auto& [options, length] : cases) {
        checked_firmware firmware;
        firmware.set_load_options(options);
        int32_t size;
        EXPECT_EQ(widen(load_options_to_command_line(firmware.image, size)),
                  options.substr(0, length));
        EXPECT_EQ(firmware.console(), messages({"ERROR: Command line is too long: truncated to " +
                                                std::to_string(length) + " bytes"}));
    }
}

TEST(command_line, every_raw_byte_is_measured_but_only_whole_units_are_converted)
{
    checked_firmware firmware;
    fake_tpm tpm;
    int32_t size;
    firmware.image.LoadOptionsSize = 10;
    EXPECT_STREQ(load_options_to_command_line(firmware.image, size), "");
    EXPECT_THAT(tpm.measurements, IsEmpty());

    firmware.set_load_options(u"a\nb");
    firmware.image.LoadOptionsSize = 5;
    EXPECT_STREQ(load_options_to_command_line(firmware.image, size), "a");
    firmware.image.LoadOptionsSize = 1;
    EXPECT_STREQ(load_options_to_command_line(firmware.image, size), "");
    ASSERT_EQ(tpm.measurements.size(), 2);
    EXPECT_EQ(tpm.measurements[0].data, (bytes{'a', 0, '\n', 0, 'b'}));
    EXPECT_EQ(tpm.measurements[1].data, bytes{'a'});
}

} // namespace
