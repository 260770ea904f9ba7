#include "uefi/core/options.h"

#include "tests/host/stub_test.h"
#include "uefi/core/option_numbers.h"
#include "uefi/core/settings.h"
#include "uefi/features/graphics_option.h"

namespace {

std::string settings_after(const std::string& line)
{
    checked_firmware firmware;
    EXPECT_EQ(parse_command_line_options(line.c_str()), EFI_SUCCESS);
    EXPECT_TRUE(firmware.holds_nothing());
    EXPECT_TRUE(nokaslr_flag && efi_cleared_flag_is_clear());
    return std::to_string(message_level_threshold) + (noinitrd_flag ? " noinitrd" : "") +
           (nochunk_flag ? " nochunk" : "") + (novamap_flag ? " novamap" : "") +
           (disable_early_pci_dma_flag ? " no-dma" : "") +
           (framebuffer_option.kind != FB_OPTION_KEEP ? " video" : "");
}

TEST(options, arguments_change_the_settings_in_their_order)
{
    std::pair<std::string, const char*> cases[] = {
        {"", "7"},
        {" \t ", "7"},
        {"quiet noinitrd nokaslr", "4 noinitrd"},
        {"x\vquiet\rnoinitrd\fefi=novamap\n", "4 noinitrd novamap"},
        {"quiet=0", "4"},
        {"\"quiet\"", "4"},
        {"Quiet quieter =quiet efi video", "7"},
        {"quiet -- noinitrd", "4"},
        {"--=x noinitrd", "7 noinitrd"},
        {"x=\"a quiet\"", "7"},
        {"voil\xC3\xA0quiet", "4"},
        {"quiet efi=debug", "10"},
        {"efi=debug quiet", "4"},
        {"efi=,novamap,nochunk,debug", "10 nochunk novamap"},
        {"efi=debugger,nodebug,Debug", "7"},
        {"efi=novamap,nochunk efi=", "7 novamap"},
        {"efi=\"novamap debug\"", "7"},
        {"efi=\"novamap,debug\"", "10 novamap"},
        {"efi=disable_early_pci_dma efi=debug", "10 no-dma"},
        {"efi=no_disable_early_pci_dma,disable_early_pci_dma", "7"},
        {"efi=disable_early_pci_dma efi=no_disable_early_pci_dma", "7"},
        {"video=efifb:auto", "7 video"},
        {"video=efifb video=vgafb:auto video=efifb,auto video=efifb:", "7"},
        {std::string(1017, 'x') + " quietly", "4"},
    };
    for (const auto& [line, settings] : cases)
        EXPECT_EQ(settings_after(line), settings) << line;
    EXPECT_EQ(parse_command_line_options(nullptr), EFI_SUCCESS);
}

TEST(options, an_argument_splits_into_name_and_value)
{
    std::pair<std::string, const char*> cases[] = {
        {"a=b=c  d", "a|b=c|d"},
        {"a b", "a|(none)|b"},
        {"a=", "a||"},
        {"=a=b", "=a|b|"},
        {"\"a=b c\" d", "a|b c|d"},
        {"a=\"b c\" d", "a|b c|d"},
        {"a=b\"c d\" e", "a|b\"c d\"|e"},
        {"a=\"b c", "a|b c|"},
        {"\"", "|(none)|"},
        {"a=\"", "a||"},
    };
    for (auto [text, parts] : cases) {
        const char *name, *value;
        const char* rest = split_next_argument(text.data(), name, value);
        EXPECT_EQ(std::string(name) + "|" + (value ? value : "(none)") + "|" + rest, parts);
    }
}

TEST(option_numbers, one_number_and_what_follows_it)
{
    using enum option_number;
    struct {
        const char* text;
        option_number found;
        int32_t value;
        const char* rest;
    } cases[] = {
        {"", none, 99, ""},
        {"x", none, 0, "x"},
        {"-x", none, 0, "x"},
        {"-12z", last, -12, "z"},
        {"0X1f,2", before_comma, 31, "2"},
        {"017-2", range_start, 15, "-2"},
        {"08", last, 0, "8"},
        {"0xg", last, 0, "xg"},
        {"4294967297", last, 1, ""},
    };
    for (auto row : cases) {
        SCOPED_TRACE(row.text);
        int32_t value = 99;
        EXPECT_EQ(read_option_number(&row.text, &value), row.found);
        EXPECT_EQ(value, row.value);
        EXPECT_STREQ(row.text, row.rest);
    }
    const char* text = "5";
    EXPECT_EQ(read_option_number(&text, nullptr), last);
    EXPECT_EQ(read_option_number(nullptr, nullptr), none);
}

TEST(option_numbers, a_list_expands_its_ranges_within_the_capacity)
{
    struct {
        const char* text;
        int32_t capacity;
        std::vector<int32_t> values; // -9 is a slot that was left alone
    } cases[] = {
        {"1-3,7", 6, {4, 1, 2, 3, 7, -9}},
        {"1,2,3,4", 4, {3, 1, 2, 3, -9}},
        {"1-9", 4, {8, 1, 2, 3}},
        {"5,4-2", 4, {1, 5, 4, -9}},
        {"2-4-6", 6, {5, 2, 3, 4, 5, 6}},
        {"1-3,7 8", 0, {4}},
        {"-2147483648-2147483647,1", 3, {-1, INT32_MIN, INT32_MIN + 1}},
    };
    for (const auto& row : cases) {
        std::vector<int32_t> values(row.values.size(), -9);
        read_option_number_list(row.text, row.capacity, values.data());
        EXPECT_EQ(values, row.values) << row.text;
    }
}

TEST(option_numbers, a_size_is_scaled_by_its_suffix)
{
    std::tuple<const char*, uint64_t, const char*> cases[] = {
        {"4K", 4096, ""},       {"0x10Mb", 16 << 20, "b"},
        {"1g", 1 << 30, ""},    {"2t", 2ull << 40, ""},
        {"3P", 3ull << 50, ""}, {"17e", 1ull << 60, ""},
        {"0x1E", 30, ""},       {"k", 0, ""},
        {"7q", 7, "q"},         {"0xabcdefABCDEF", 0xABCDEFABCDEF, ""},
    };
    for (auto [text, size, rest] : cases) {
        const char* end;
        EXPECT_EQ(parse_size_with_suffix(text, &end), size) << text;
        EXPECT_STREQ(end, rest);
    }
    EXPECT_EQ(parse_size_with_suffix("1k", nullptr), 1024);
}

} // namespace
