#include "uefi/core/console.h"

#include "tests/host/stub_test.h"
#include "uefi/core/settings.h"

namespace {

TEST(console, the_marker_decides_on_prefix_and_filtering)
{
    struct {
        int threshold;
        const char* format;
        const char* shown;
        int result;
    } cases[] = {
        {7, "\0016info", "EFI stub: info", 4},
        {7, "\0017debug", "", 0},
        {10, "\0017debug", "EFI stub: debug", 5},
        {4, "\0014warning", "", 0},
        {4, "\0013error", "EFI stub: error", 5},
        {4, "\0010top", "EFI stub: top", 3},
        {4, "plain", "plain", 5},
        {4, "\001cmore", "more", 4},
        {4, "\0018odd", "\0018odd", 5},
        {4, "\001", "\001", 1},
    };
    for (const auto& row : cases) {
        checked_firmware firmware;
        message_level_threshold = row.threshold;
        EXPECT_EQ(stub_print(row.format), row.result) << row.format;
        EXPECT_EQ(firmware.console(), row.shown);
    }
}

TEST(console, a_message_is_cut_after_255_bytes)
{
    checked_firmware firmware;
    std::string longest(255, 'x');
    EXPECT_EQ(stub_print("%s", longest.c_str()), 255);
    EXPECT_EQ(stub_print("%sy", longest.c_str()), -1);
    EXPECT_EQ(firmware.console(), longest + longest + "[Message truncated]\n");
}

TEST(console, valid_utf8_is_converted_and_anything_else_goes_out_byte_by_byte)
{
    std::pair<const char*, std::u16string> cases[] = {
        {"a\nb\r\n", u"a\r\nb\r\r\n"},
        {"é€\U0001F600\U0010FFFF", u"é€\U0001F600\U0010FFFF"},
        {"\xC1\x81", u"\xC1\x81"},                 // overlong
        {"\xE0\x9F\xBF", u"\xE0\x9F\xBF"},         // overlong
        {"\xED\xA0\x80", u"\xED\xA0\x80"},         // a surrogate
        {"\xF4\x90\x80\x80", u"\xF4\x90\x80\x80"}, // beyond Unicode
        {"\x80\xF8\x88", u"\x80\xF8\x88"},
        {"\xE2\x82z\xE2", u"\xE2\x82z\xE2"},
    };
    for (const auto& [text, units] : cases) {
        checked_firmware firmware;
        console_write_utf8(text);
        EXPECT_THAT(firmware.console_writes, ElementsAre(units));
    }
}

TEST(console, a_long_text_goes_out_in_chunks_that_split_no_character)
{
    auto chunk_sizes = [](const std::string& text) {
        checked_firmware firmware;
        console_write_utf8(text.c_str());
        std::vector<size_t> sizes;
        for (const std::u16string& chunk : firmware.console_writes)
            sizes.push_back(chunk.size());
        return sizes;
    };
    EXPECT_THAT(chunk_sizes(""), IsEmpty());
    EXPECT_THAT(chunk_sizes(std::string(300, 'x')), ElementsAre(126, 126, 48));
    EXPECT_THAT(chunk_sizes(std::string(125, 'x') + "\ny"), ElementsAre(127, 1));
    EXPECT_THAT(chunk_sizes(std::string(125, 'x') + "\U0001F600y"), ElementsAre(127, 1));
}

} // namespace
