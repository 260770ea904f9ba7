// The start-up's decisions and the decompressor's halts, in the real image under Unicorn.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/boot/machines/simulated_core.h"

namespace {

constexpr uint32_t CORTEX_A15 = 0x412FC0F1;
constexpr uint32_t PAYLOAD = 0x40208000, TREE = 0x48000000, MACHINE = 0x183;

// Stands in for a boot loader: the image is in memory, r1 holds the machine number and r2 the
// tree's address. The tree's memory starts at 0x40200000, and the kernel belongs 0x8000 above
// that, which makes PAYLOAD.
struct loader_core : simulated_core {
    loader_core(const boot_image& image, uint32_t address) : simulated_core(CORTEX_A15)
    {
        // Static, so the tree is compiled once however many cores a test builds.
        static const bytes tree = compile_devicetree(
            R"(memory { device_type = "memory"; reg = <0x40200000 0x1000000>; };)");
        load(image, address);
        write(TREE, tree);
        // insert() leaves an entry alone that the base constructor has already made; a plain
        // assignment would replace it.
        control.insert({{"ID_MMFR0", 5}, {"CTR", 0x84448004}});
        set(1, MACHINE);
        set(2, TREE);
    }

    // An empty result means that the kernel was entered at PAYLOAD; otherwise it is the halt
    // message.
    std::string boot() { return run_to_kernel(address_of("boot_header"), PAYLOAD); }
};

// Boots from there, checks the hand-over, and returns the milestones. "copy:" marks the moved copy.
std::string milestones(const boot_image& image, const bytes& kernel, uint32_t address)
{
    loader_core core(image, address);
    // Where the moved copy must begin: a multiple of 0x100, between 0x801 and 0x900 bytes past the
    // kernel's end. A kernel of 0x3000 bytes ends at 0x4020B000 and gives 0x4020B900.
    uint32_t target = (PAYLOAD + kernel.size() + 0x900) & ~0xFF;
    // The copy starts with the 32-byte block that holds startup_resume, so adding this distance to
    // any later symbol gives its place in the copy.
    uint32_t distance = target - (core.address_of("startup_resume") & ~31);
    std::string passed;
    bool moved = false;
    // Each routine is watched at both of its addresses. The original's hook counts only before the
    // move and the copy's only after it, because the two address ranges can overlap and other code
    // may pass there. The name is captured by value, since the hooks run in boot(), when the
    // loop's variables are gone.
    for (auto [symbol, name] : {std::pair{"caches_enable", "enable "},
                                {"unpack_payload", "unpack "},
                                {"caches_clean_range", "clean "},
                                {"caches_disable", "disable"}}) {
        core.on_reaching[core.address_of(symbol)] = [&, name = name] {
            passed += moved ? "" : name;
        };
        core.on_reaching[core.address_of(symbol) + distance] = [&, name = name] {
            passed += moved ? std::string("copy:") + name : "";
        };
    }
    core.on_reaching[core.address_of("startup_resume") + distance] = [&] { moved = true; };

    EXPECT_EQ(core.boot(), "");
    // Compared inside EXPECT_TRUE, so that a failure does not print both kernels.
    EXPECT_TRUE(core.read(PAYLOAD, kernel.size()) == kernel);
    EXPECT_EQ(core.get(1), MACHINE);
    EXPECT_EQ(core.get(2), TREE);
    return passed;
}

TEST(placement, both_sides_of_every_boundary)
{
    const char* early = "enable unpack clean disable";
    const char* early_and_moved = "enable clean copy:unpack copy:clean copy:disable";
    const char* moved_and_deferred = "clean copy:enable copy:unpack copy:clean copy:disable";

    bytes kernel = sample_data(0x3000);
    boot_image image = make_image(kernel);
    // The highest address at which the image still ends early enough: its stack top plus 0x14000
    // is then exactly PAYLOAD. The arena takes 0x10000 of that.
    uint32_t clear_below = PAYLOAD - (image["STARTUP_STACK_TOP"] + 0x14000);
    // The lowest address at which startup_run_in_place is no longer overwritten: it then lies
    // exactly at the kernel's end.
    uint32_t clear_above = PAYLOAD + kernel.size() - image["startup_run_in_place"];
    // Neighbours are one instruction, 4 bytes, apart. From clear_below + 4 on, the image must
    // move. While choose_cache_timing itself lies below PAYLOAD the caches also wait for the copy;
    // once it is at PAYLOAD or higher they are enabled before the move.
    std::pair<uint32_t, const char*> cases[] = {
        {clear_below, early},
        {clear_below + 4, moved_and_deferred},
        {PAYLOAD - image["choose_cache_timing"] - 4, moved_and_deferred},
        {PAYLOAD - image["choose_cache_timing"], early_and_moved},
        {clear_above - 4, early_and_moved},
        {clear_above, early},
    };
    for (auto [address, expected] : cases)
        EXPECT_EQ(milestones(image, kernel, address), expected) << hex(address);
}

TEST(placement, the_arena_may_end_at_4_gib)
{
    // The load address plus decompression_arena_end is 2^32 here, which is 0 in 32 bits. An end
    // that has wrapped must not be taken for one below the payload, so no move is expected.
    EXPECT_EQ(milestones(demo_image(), demo_kernel(), -demo_image()["decompression_arena_end"]),
              "enable unpack clean disable");
}

TEST(placement, an_image_just_below_4_gib_still_gets_out_of_the_kernel_s_way)
{
    constexpr uint32_t HIGH_PAYLOAD = 0xFFE08000, KERNEL_END = 0xFFFE2000;
    boot_image image = make_image(bytes(KERNEL_END - HIGH_PAYLOAD));
    // The arena ends 0x3000 below 4 GiB, so there is little room above the image, and sums made
    // from its addresses may wrap.
    uint32_t address = 0xFFFFD000 - image["decompression_arena_end"];
    loader_core core(image, address);
    // Without this overlap with the kernel's end, running in place would be right and the test
    // would prove nothing.
    ASSERT_GT(KERNEL_END, core.address_of("startup_run_in_place"));
    // Replaces the constructor's tree, so that memory starts at 0xFFE00000 and the payload goes to
    // HIGH_PAYLOAD.
    core.write(TREE, compile_devicetree(
                         R"(memory { device_type = "memory"; reg = <0xFFE00000 0x200000>; };)"));
    // Only the decision is tested: the run ends at whichever outcome comes first, and the PC tells
    // which one it was.
    for (const char* outcome : {"move_image_above_payload", "startup_run_in_place"})
        core.on_reaching[core.address_of(outcome)] = [&] { core.stop(); };
    core.run(address);
    EXPECT_EQ(core.get(PC), core.address_of("move_image_above_payload"));
}

TEST(placement, the_caches_wait_while_the_payload_is_within_the_headroom)
{
    // At this address bss_end plus 0x103FF8 is exactly PAYLOAD; one word higher, the payload is
    // within the headroom.
    uint32_t boundary = PAYLOAD - (demo_image()["bss_end"] + 0x103FF8);
    for (uint32_t address : {boundary, boundary + 4}) {
        loader_core core(demo_image(), address);
        core.on_reaching[core.address_of("startup_run_in_place")] = [&] { core.stop(); };
        core.run(address);
        bool deferred = address != boundary;
        // Bit 0 of r4, free because the payload address is aligned, says that the caches are still
        // to be enabled: 0x40208000 at the boundary, 0x40208001 one word above. The trace is then
        // empty, as no system register has been written.
        EXPECT_EQ(core.get(4), PAYLOAD + deferred);
        EXPECT_EQ(core.trace.empty(), deferred);
    }
}

TEST(placement, the_nearest_copy_spares_the_code_that_cleans_it)
{
    // The kernel ends three bytes into startup_run_in_place, and the gap rounds down the most.
    bytes kernel = sample_data(0x30FF);
    boot_image image = make_image(kernel);
    // The kernel ends at 0x4020B0FF, so startup_run_in_place lies at 0x4020B0FC. One word higher
    // it would be clear and nothing would move.
    uint32_t address = PAYLOAD + kernel.size() - 3 - image["startup_run_in_place"];
    EXPECT_EQ(milestones(image, kernel, address),
              "enable clean copy:unpack copy:clean copy:disable");

    loader_core core(image, address);
    // 0x4020B0FF + 0x801 is 0x4020B900, already a multiple of 0x100, which makes this the smallest
    // gap that milestones() allows for.
    uint32_t target = PAYLOAD + kernel.size() + 0x801;
    uint32_t stack_top =
        core.address_of("STARTUP_STACK_TOP") + target - (core.address_of("startup_resume") & ~31);
    // The first clean comes before the jump into the copy. Its r0 and r1 must span the whole copy,
    // from its start to its stack top.
    core.on_reaching[core.address_of("caches_clean_range")] = [&] { core.stop(); };
    core.run(address);
    EXPECT_EQ(core.get(0), target);
    EXPECT_EQ(core.get(1), stack_top);
}

TEST(startup, touches_no_variable_before_the_fix_up_and_makes_no_unaligned_access)
{
    // Aligned to a word and no more, so code that relies on a coarser alignment of the image shows
    // up.
    uint32_t address = 0x41000004;
    loader_core core(demo_image(), address);
    bool fixed_up = false;
    core.on_reaching[core.address_of("startup_run_in_place")] = [&] { fixed_up = true; };
    // Variables may be touched only after startup_run_in_place, and code may not be written at
    // all. Stack and payload accesses need only be aligned. A failure gives the PC as an offset
    // into the image, to be looked up among its symbols.
    core.on_access = [&](uint32_t at, int size, bool is_write) {
        bool is_variable =
            at >= core.address_of("pe_data_start") && at < core.address_of("bss_end");
        bool is_code = at >= address && at < core.address_of("pe_data_start");
        if (at % size != 0 || (is_variable && !fixed_up) || (is_code && is_write))
            ADD_FAILURE() << "access to " << hex(at) << " from " << hex(core.get(PC) - address);
    };
    ASSERT_EQ(core.boot(), "");

    EXPECT_EQ(core.text_written, "Uncompressing Orvex... done, booting the kernel.\n");
    uint32_t arena = core.address_of("STARTUP_STACK_TOP");
    EXPECT_EQ(core.read(core.address_of("arena_end"), 16),
              little_endian_words({arena + 0x10000, arena, PAYLOAD, MACHINE}));
    // Everything allocated has been freed: the live count is 0, and the word after it is back at
    // the arena's start.
    EXPECT_EQ(core.read(core.address_of("arena_live_count"), 8), little_endian_words({0, arena}));
}

TEST(payload, a_bad_one_halts_with_its_message)
{
    const char* corrupt = "XZ-compressed data is corrupt";
    const char* unsupported =
        "Input was encoded with settings that are not supported by this XZ decoder";
    bytes kernel = sample_data(5000), stream = xz_compress(kernel), damaged = stream;
    damaged[stream.size() / 2] ^= 0x10;
    // link_image() takes the payload as it is, so each case reaches the decoder unchanged: no XZ
    // at all, one flipped bit, a cut end, then two valid streams that use a check or a filter the
    // decoder lacks.
    std::pair<bytes, std::string> cases[] = {
        {kernel, "Input is not in the XZ format (wrong magic bytes)"},
        {damaged, corrupt},
        {bytes(stream.begin(), stream.end() - 100), corrupt},
        {xz_compress(kernel, "--check=sha256"), unsupported},
        {xz_compress(kernel, "--check=crc32 --x86 --lzma2"), unsupported},
    };
    for (const auto& [payload, message] : cases) {
        boot_image image = link_image(payload, kernel.size());
        loader_core core(image, 0x41000000);
        EXPECT_EQ(core.boot(), message);
        EXPECT_EQ(core.text_written,
                  "Uncompressing Orvex...\n\n" + message + "\n\n -- System halted");
    }
}

TEST(payload, no_flipped_bit_enters_a_wrong_kernel)
{
    bytes kernel = sample_data(2000);
    boot_image image = make_image(kernel);
    // The size word directly follows the stream, so the distance between the two symbols is the
    // stream's length.
    uint32_t first = image["payload_stream"], size = image["payload_size_word"] - first;
    uint32_t halts = 0;
    // Closely through the headers and the trailer, where the decoder is steered.
    for (uint32_t byte = 0; byte < size; byte += byte < 40 || byte >= size - 40 ? 1 : 5) {
        loader_core core(image, 0x47000000);
        *core.memory(0x47000000 + first + byte) ^= 1 << byte % 8;
        if (!core.boot().empty())
            ++halts;
        else
            EXPECT_TRUE(core.read(PAYLOAD, kernel.size()) == kernel) << "byte " << byte;
    }
    // Some flips may be harmless, but most must halt. A stream of 1000 bytes gives 40 + 184 + 40 =
    // 264 boots, of which more than 200 have to fail.
    EXPECT_GT(halts, size / 5);
}

} // namespace
