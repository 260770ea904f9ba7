#include <xz.h>

#include "decompress/arena.h"
#include "decompress/halt.h"
#include "decompress/xz_wrapper.h"
#include "image/global_offset_table.h"
#include "tests/host/stub_test.h"

// What the image's link supplies. The driver and the halts are tested in the real image.
extern "C" {
uint8_t payload_stream[1], payload_input_end[1];

void system_halted(const char*)
{
    abort();
}
}

namespace {

struct fresh_arena {
    std::vector<std::string> violations;
    fake_memory memory{violations};
    uint32_t start;
    uint32_t& next = *global_offset_table.arena_next;
    int32_t& live = *global_offset_table.arena_live_count;

    explicit fresh_arena(uint32_t size, uint32_t misalignment = 0)
        : start(address_of(memory.place(bytes(size))) + misalignment)
    {
        *global_offset_table.arena_start = start;
        *global_offset_table.arena_end = start - misalignment + size;
        next = live = 0;
    }
};

std::vector<std::string> reports;

void record_report(const char* message)
{
    reports.push_back(message);
}

TEST(arena, blocks_are_aligned_and_it_starts_again_when_the_last_is_released)
{
    fresh_arena arena(64, 1);
    EXPECT_EQ(arena_alloc(-1), nullptr);
    EXPECT_EQ(arena.next, 0);
    EXPECT_EQ(address_of(arena_alloc(5)), arena.start + 7);
    EXPECT_EQ(address_of(arena_alloc(0)), arena.start + 15);
    arena_release(nullptr);
    EXPECT_EQ(arena.next, arena.start + 15);
    arena_release(nullptr);
    EXPECT_EQ(arena.next, arena.start);
    arena_release(nullptr);
    EXPECT_EQ(arena.live, -1);
}

TEST(arena, is_bounded_also_when_it_ends_at_4_gib)
{
    fresh_arena arena(0);
    *global_offset_table.arena_start = 0xFFFFFFC0;
    *global_offset_table.arena_end = 0;
    EXPECT_EQ(address_of(arena_alloc(56)), 0xFFFFFFC0);
    EXPECT_EQ(arena_alloc(16), nullptr);
}

TEST(arena, a_block_may_not_touch_the_end_and_a_refusal_uses_the_rest_up)
{
    fresh_arena arena(64);
    ASSERT_NE(arena_alloc(8), nullptr);
    EXPECT_EQ(arena_alloc(56), nullptr);
    EXPECT_EQ(arena_alloc(1), nullptr);
    arena_release(nullptr);
    EXPECT_EQ(address_of(arena_alloc(63)), arena.start);
}

TEST(crc32, is_right_at_every_alignment_and_in_pieces)
{
    xz_crc32_init();
    for (size_t offset = 0; offset < 4; ++offset) {
        bytes text = bytes(offset) + bytes_of("The quick brown fox jumps over the lazy dog");
        for (size_t cut = 0; cut < 10; ++cut) {
            uint32_t crc = xz_crc32(&text[offset], cut, 0);
            EXPECT_EQ(xz_crc32(&text[offset + cut], text.size() - offset - cut, crc), 0x414FA339);
        }
    }
}

TEST(xz_wrapper, decodes_with_or_without_filter_and_check_and_leaves_the_arena_empty)
{
    bytes data = sample_data(70001);
    for (const char* options : {"--check=crc32 --arm --lzma2=dict=32MiB", "--check=none -1"}) {
        fresh_arena arena(0x10000);
        bytes input = xz_compress(data, options) + little_endian(data.size()), output(data.size());
        EXPECT_EQ(unpack_xz_buffer(input.data(), input.size(), output.data(), record_report), 0);
        EXPECT_TRUE(output == data) << options;
        EXPECT_TRUE(arena.live == 0 && arena.next == arena.start);
    }
}

TEST(xz_wrapper, a_failure_is_reported_once_and_leaves_the_arena_empty)
{
    bytes stream = xz_compress(sample_data(1000));
    std::tuple<uint32_t, size_t, const char*> cases[] = {
        {0x4000, stream.size(), "XZ decompressor ran out of memory"},
        {0x10000, stream.size() - 1, "XZ-compressed data is corrupt"},
    };
    for (auto [arena_size, input_size, message] : cases) {
        fresh_arena arena(arena_size);
        bytes output(1000);
        reports.clear();
        EXPECT_EQ(unpack_xz_buffer(stream.data(), input_size, output.data(), record_report), -1);
        EXPECT_THAT(reports, ElementsAre(message));
        EXPECT_TRUE(arena.live == 0 && arena.next == arena.start);
    }
}

} // namespace
