// The freestanding routines, as they are in the real image.
#include <gtest/gtest.h>

#include "tests/boot/machines/simulated_core.h"

namespace {

// Both texts lie below the image, which is loaded at 0x100000, so writing them leaves the code
// alone.
constexpr uint32_t A = 0x1000, B = 0x2000;

struct library : testing::Test {
    simulated_core core{0};

    library() { core.load(demo_image(), 0x100000); }

    // Gives r0 as a signed number, so that the sign of a comparison can be tested; a found address
    // is compared as it is. The texts stay in memory for later calls.
    int32_t on_texts(const char* routine, const char* a, const char* b, uint32_t limit = 0)
    {
        core.write(A, bytes_at(a, strlen(a) + 1));
        core.write(B, bytes_at(b, strlen(b) + 1));
        return core.call(routine, {A, B, limit});
    }

    std::string halt_message()
    {
        // A call stops either at its return address or at system_halted, and the PC tells which.
        // In the second case r0 points to the message.
        EXPECT_EQ(core.get(PC), core.address_of("system_halted"));
        return reinterpret_cast<char*>(core.memory(core.get(0)));
    }
};

TEST_F(library, copies_are_right_at_every_alignment_and_overlap)
{
    // Has to be set before the first call, because run() installs the memory hook only if a
    // handler is there.
    core.on_access = [](uint32_t address, int size, bool) { EXPECT_EQ(address % size, 0); };
    // The source is at 8. Targets 0, 1 and 4 can overlap it from below, 8 is the same place, 11
    // overlaps from above. At 40 nothing overlaps, as 8 + 19 is 27, so memcpy may be used there.
    for (uint32_t to : {0, 1, 4, 8, 11, 40}) {
        for (uint32_t size : {0, 3, 4, 19}) {
            bytes expected = sample_data(64);
            core.write(A, expected);
            memmove(&expected[to], &expected[8], size);
            EXPECT_EQ(core.call(to == 40 ? "memcpy" : "memmove", {A + to, A + 8, size}), A + to);
            EXPECT_EQ(core.read(A, 64), expected) << to << " " << size;
        }
    }
}

TEST_F(library, bytes_compare_as_unsigned_and_searches_keep_to_their_bounds)
{
    // As signed characters 0x80 would be -128 and come out smaller than 0x7F.
    EXPECT_GT(on_texts("memcmp", "a\x80", "a\x7F", 2), 0);
    EXPECT_EQ(on_texts("memcmp", "ab", "ac", 1), 0);
    EXPECT_GT(on_texts("strcmp", "a\x80", "a\x7F"), 0);
    EXPECT_LT(on_texts("strcmp", "a", "ab"), 0);
    EXPECT_EQ(on_texts("strncmp", "abc", "abd", 2), 0);
    EXPECT_EQ(on_texts("strstr", "dtb dtb", "dtb="), 0);
    // The first "d" begins a match that fails at once; the search must then go on from the second
    // one.
    EXPECT_EQ(on_texts("strstr", "ddtb=d", "dtb="), A + 1);
    // From here on the calls search "ddtb=d", which the line above left at A.
    EXPECT_EQ(core.call("strrchr", {A, 'd'}), A + 5);
    // Just the low byte of the character counts, as in standard C.
    EXPECT_EQ(core.call("memchr", {A, 0x100 + 't', 3}), A + 2);
    EXPECT_EQ(core.call("memchr", {A, 't', 2}), 0);
    EXPECT_EQ(core.call("strnlen", {A, 4}), 4);
    EXPECT_EQ(core.call("strlen", {A}), 6);
}

TEST_F(library, division_is_exact_and_halts_on_zero)
{
    for (uint32_t dividend : {0u, 47u, 1440u, 0x80000000u, 0xFFFFFFFFu}) {
        for (uint32_t divisor : {1u, 3u, 48u, 0x80000001u, 0xFFFFFFFFu})
            EXPECT_EQ(core.call("__aeabi_uidiv", {dividend, divisor}), dividend / divisor);
    }
    core.call("__aeabi_uidiv", {1, 0});
    EXPECT_EQ(halt_message(), "Attempting division by 0!");
    core.call("report_buffer_overflow", {0});
    EXPECT_EQ(halt_message(), "detected buffer overflow");
}

} // namespace
