#include "uefi/features/graphics.h"

#include "lib/byte_order.h"
#include "tests/host/stub_test.h"
#include "uefi/features/graphics_option.h"

namespace {

constexpr int RGB = 0, BGR = 1, MASKS = 2, BLT = 3;
constexpr EFI_PIXEL_BITMASK MASKS_565 = {0xF800, 0x07E0, 0x001F, 0};
constexpr EFI_PIXEL_BITMASK MASKS_888 = {0xFF0000, 0xFF00, 0xFF, 0};

// Boots quietly, and returns the width in the table or 0 when there is no table.
uint32_t boot_with(fake_firmware& firmware, const std::string& wish)
{
    firmware.set_load_options(widen("quiet video=efifb:" + wish));
    EXPECT_EQ(firmware.boot(), EFI_SUCCESS);
    bytes table = firmware.table_content(FRAMEBUFFER_TABLE);
    return table.empty() ? 0 : load_le16(&table[0x12]);
}

TEST(graphics_option, the_last_item_that_fits_the_grammar_wins)
{
    std::pair<const char*, std::vector<int>> cases[] = {
        // kind, mode or width, height, format, depth
        {"", {0, 0, 0, 0, 0}},
        {"auto,list", {4, 0, 0, 0, 0}},
        {"list,mode=99", {1, 99, 0, 0, 0}},
        {"mode=7,mode=", {1, 0, 0, 0, 0}},
        {"mode=0x1F", {1, 31, 0, 0, 0}},
        {",,mode=017,", {1, 15, 0, 0, 0}},
        {"mode=4294967298", {1, 2, 0, 0, 0}},
        {"mode=08,mode=-1,mode= 1,mode=0x,autos,listing,Auto", {0, 0, 0, 0, 0}},
        {"mode=2,junk,1024x768", {2, 1024, 768, -1, 0}},
        {"0x0768-rgb", {2, 0, 768, 0, 0}},
        {"8x6-24,8x6-bgr", {2, 8, 6, 1, 0}},
        {"8x6-280", {2, 8, 6, -1, 24}},
        {"8x6-16,auto", {3, 8, 6, -1, 16}},
        {"mode=5,8X6,8x,x6,8x6-,8x6-rgba,8x6-16b,8x6 ", {1, 5, 0, 0, 0}},
    };
    for (const auto& [text, expected] : cases) {
        framebuffer_option = {};
        parse_framebuffer_option(text);
        auto [kind, width, height, format, depth] = std::exchange(framebuffer_option, {});
        EXPECT_EQ((std::vector<int>{int(kind), int(width), int(height), format, depth}), expected)
            << text;
    }
}

TEST(graphics, the_wish_chooses_the_mode)
{
    constexpr uint32_t CURRENT = 7;
    const char* not_found = "ERROR: Couldn't find requested mode";
    struct {
        const char* wish;
        uint32_t mode;
        const char* error = nullptr;
        failing_call failure = {};
    } cases[] = {
        {"", CURRENT},
        {"mode=7", CURRENT, nullptr, {"QueryMode"}},
        {"mode=0", 0},
        {"mode=3", 3},
        {"mode=8", CURRENT, "ERROR: Requested mode is invalid"},
        {"mode=3", CURRENT, "ERROR: Couldn't get mode information", {"QueryMode"}},
        {"mode=1", CURRENT, "ERROR: Invalid PixelFormat"},
        {"mode=3", CURRENT, "ERROR: Failed to set requested mode", {"SetMode"}},
        {"640x480", 0},
        {"1024x768", CURRENT},
        {"1024x768-rgb", 6},
        {"1920x1080", 2},
        {"1920x1080", 3, nullptr, {"QueryMode", 3}},
        {"1920x1080-32", 4},
        {"1920x1080-24", 3},
        {"1920x1080-rgb", CURRENT, not_found},
        {"1920x768", CURRENT, not_found}, // one mode's width and another's height
        {"4096x2160", CURRENT, not_found},
        {"auto", 4},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.wish);
        checked_firmware firmware;
        fake_display display({make_mode(640, 480), make_mode(4096, 2160, BLT),
                              make_mode(1920, 1080, MASKS, MASKS_565),
                              make_mode(1920, 1080, MASKS, MASKS_888), make_mode(1920, 1080),
                              make_mode(1080, 1920), make_mode(1024, 768, RGB),
                              make_mode(1024, 768)});
        display.enter_mode(CURRENT);
        row.failure.plan(firmware);
        EXPECT_EQ(boot_with(firmware, row.wish), display.modes[row.mode].HorizontalResolution);
        EXPECT_EQ(display.state.Mode, row.mode);
        EXPECT_EQ(firmware.console(), row.error ? messages({row.error}) : "");
        if (row.mode == CURRENT && row.error == nullptr) {
            EXPECT_EQ(firmware.count("SetMode"), 0);
        }
    }
}

TEST(graphics, auto_prefers_area_to_depth)
{
    for (uint32_t current : {0, 1}) {
        checked_firmware firmware;
        fake_display display({make_mode(800, 600), make_mode(801, 600, MASKS, MASKS_565)});
        display.enter_mode(current);
        EXPECT_EQ(boot_with(firmware, "auto"), 801);
    }
}

TEST(graphics, the_console_display_comes_first_and_else_the_first_usable_one)
{
    enum kind {
        plain,
        console,
        blt_console,
        no_mode,
        no_info
    };
    std::pair<std::vector<kind>, uint32_t> cases[] = {
        {{}, 0},
        {{blt_console}, 0},
        {{plain, plain}, 1},
        {{plain, console, console}, 2},
        {{blt_console, no_mode, no_info, plain}, 4},
    };
    for (const auto& [kinds, chosen] : cases) {
        checked_firmware firmware;
        std::list<fake_display> displays;
        for (kind its : kinds) {
            fake_display& display = displays.emplace_back(
                std::vector{make_mode(displays.size() + 1, 1, its == blt_console ? BLT : BGR)},
                its != plain);
            if (its == no_mode)
                display.Mode = nullptr;
            if (its == no_info)
                display.state.Info = nullptr;
        }
        EXPECT_EQ(boot_with(firmware, ""), chosen);
    }
}

TEST(graphics, the_table_describes_the_pixels)
{
    struct {
        graphics_mode mode;
        uint64_t base;
        uint32_t depth, line;
        bytes channels;
    } cases[] = {
        {make_mode(784, 600, RGB), 0x80000000, 32, 3200, {8, 0, 8, 8, 8, 16, 8, 24}},
        {make_mode(784, 600, BGR), 0x180000000, 32, 3200, {8, 16, 8, 8, 8, 0, 8, 24}},
        {make_mode(784, 600, MASKS, MASKS_565), 0, 16, 1600, {5, 11, 6, 5, 5, 0, 0, 0}},
        {make_mode(784, 600, MASKS, {0x5, 0x80000000, 0, 0xF0}),
         0,
         8,
         800,
         {3, 0, 1, 31, 0, 0, 4, 4}},
    };
    for (const auto& row : cases) {
        checked_firmware firmware;
        fake_display display({row.mode});
        display.state.FrameBufferBase = row.base;
        boot_with(firmware, "");
        uint32_t high = row.base >> 32;
        EXPECT_EQ(firmware.table_content(FRAMEBUFFER_TABLE),
                  bytes(15) + bytes({0x70, 0, 0}) + little_endian(784, 2) + little_endian(600, 2) +
                      little_endian(row.depth, 2) + little_endian(row.base) +
                      little_endian(row.line * 600) + bytes(4) + little_endian(row.line, 2) +
                      row.channels + bytes(4) + bytes({1, 0, 0, 0}) +
                      little_endian_words({high != 0 ? 3u : 1u, high}) + bytes(2));
    }
}

TEST(graphics, the_listing_shows_every_mode_even_when_quiet)
{
    checked_firmware firmware;
    fake_display display({make_mode(800, 600), make_mode(1, 1), make_mode(640, 480, RGB),
                          make_mode(320, 200, MASKS, {0x30, 0xF00, 0, 0}), make_mode(2, 2, BLT),
                          make_mode(3, 3, 9)});
    display.enter_mode(2);
    firmware.fail("QueryMode", 2);
    EXPECT_EQ(boot_with(firmware, "list"), 640);
    EXPECT_EQ(firmware.console(), "Available graphics modes are 0-5\n"
                                  "  * = current mode\n"
                                  "  - = unusable mode\n"
                                  "Mode   0   : Resolution 800x600-bgr\n"
                                  "Mode   2 * : Resolution 640x480-rgb\n"
                                  "Mode   3   : Resolution 320x200-8\n"
                                  "Mode   4  -: Resolution 2x2-blt\n"
                                  "Mode   5  -: Resolution 3x3-xxx\n"
                                  "\nPress any key to continue (or wait 10 seconds)\n");
    EXPECT_EQ(firmware.timer_units, 100'000'000);
    EXPECT_EQ(firmware.stalled_microseconds, 0);
}

TEST(graphics, without_a_working_keyboard_the_listing_stays_for_ten_seconds)
{
    for (std::string call : {"", "CreateEvent", "SetTimer", "WaitForEvent", "ReadKeyStroke"}) {
        checked_firmware firmware;
        fake_display display({make_mode(800, 600)});
        firmware.key_pressed = true;
        if (call.empty())
            firmware.system_table->ConIn = nullptr;
        else
            firmware.fail(call);
        boot_with(firmware, "list");
        EXPECT_THAT(firmware.console(),
                    EndsWith(messages({"ERROR: Unable to read key, continuing in 10 seconds"})));
        EXPECT_EQ(firmware.stalled_microseconds, 10'000'000) << call;
    }
}

} // namespace
