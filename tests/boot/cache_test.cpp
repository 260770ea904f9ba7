// What QEMU cannot show: which coprocessor operations the real image makes, and in what order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/boot/machines/simulated_core.h"

namespace {

constexpr uint32_t IMAGE = 0x41000000, PAYLOAD = 0x40008000, DEFERRED = 1;
constexpr uint32_t CORTEX_A15 = 0x412FC0F1, ARM926 = 0x41069265, SA110 = 0x4401A104;

std::string joined(const std::vector<std::string>& trace)
{
    std::string text;
    for (const std::string& entry : trace)
        text += (text.empty() ? "" : " ") + entry;
    return text;
}

struct cache_bench : simulated_core {
    explicit cache_bench(uint32_t main_id, uint32_t image_address = IMAGE) : simulated_core(main_id)
    {
        load(demo_image(), image_address);
        // Some bits are set here for the routines to clear: on the CPUID core SCTLR goes from
        // 0x10000002 to 0x40503d, losing bits 1 and 28, and TTBCR from 0x80000037 to 0x20. CTR has
        // 4 in bits 16 to 19, which means 2^4 words, or 64 bytes, per data cache line.
        control.insert(
            {{"SCTLR", 0x10000002}, {"ID_MMFR0", 5}, {"CTR", 0x84448004}, {"TTBCR", 0x80000037}});
    }

    // Runs one cache operation, checks that it keeps its contract, and returns what it did.
    std::string operate(const std::string& operation, uint32_t payload, uint32_t start = 0,
                        uint32_t end = 0)
    {
        set(4, payload);
        // r5 to r8 get 0x5555 to 0x8888, so that a lost or swapped register shows below. Only
        // caches_enable may change r6.
        for (int reg = 5; reg <= 8; ++reg)
            set(reg, 0x1111 * reg);
        // The section table takes 16 KiB below the payload: 0x40008000 gives 0x40004000, and the
        // mask also removes the DEFERRED bit.
        uint32_t table = (payload - 0x4000) & ~0x3FFF;
        on_access = [&](uint32_t address, int, bool is_write) {
            // The subtraction is unsigned, so an address below the table wraps to a huge offset
            // and one comparison checks both ends. Any other write fails the test.
            if (is_write)
                EXPECT_TRUE(operation == "caches_enable" && address - table < 0x4000)
                    << hex(address);
            else
                reads.push_back(address);
        };
        // Only the logs are cleared. Memory and control registers carry over, so a later operation
        // on the same core starts from what the earlier one left.
        trace.clear();
        reads.clear();
        call(operation, {start, end});

        EXPECT_EQ(get(4), payload);
        for (int reg = 5; reg <= 8; ++reg)
            EXPECT_TRUE(get(reg) == 0x1111u * reg || (reg == 6 && operation == "caches_enable"))
                << reg;
        EXPECT_EQ(get(SP), 0x7F010000);
        EXPECT_EQ(cpsr() & 0x1FF, 0x1D3);
        return joined(trace);
    }

    std::vector<uint32_t> reads;
};

struct family {
    std::string enable, disable, clean, deferred_clean = "";
    uint32_t ram_entry = 0; // 0: no section table
};

// Gives 512 operations, the highest first: segment 7 and index 63 make 63 << 26 | 7 << 5 =
// 0xfc0000e0. The text ends in a space so that more can follow.
std::string every_segment_and_index()
{
    std::string text;
    for (int segment = 7; segment >= 0; --segment) {
        for (int index = 63; index >= 0; --index)
            text += "clean-index=" + hex(uint32_t(index) << 26 | segment << 5) + " ";
    }
    return text;
}

// Builds the row of a core that uses a section table. Disabling clears bits 0, 2 and 3 of the
// control value, so 0x1000503F becomes 0x10005032. A deferred clean is expected to do nothing
// unless the caller replaces the empty string.
family section_map(const std::string& clean, const std::string& before = "drain",
                   uint32_t control = 0x1000503F)
{
    return {before + " invalidate-TLB read SCTLR c2=0x40004000 c3=0xffffffff SCTLR=" +
                hex(control) + " read SCTLR invalidate-TLB",
            "read SCTLR SCTLR=" + hex(control & ~0xD) + " invalidate-ID invalidate-TLB", clean, "",
            0xC1E};
}

TEST(cache_routines, every_row_makes_its_operations_in_order)
{
    const family nothing;
    const family unified = {"region=0x3f c2=0x80 c3=0x80 c5=0xc000 invalidate-U "
                            "read SCTLR SCTLR=0x1000000f invalidate-U",
                            "read SCTLR SCTLR=0x10000002 invalidate-U", "invalidate-U"};
    const family split = {
        "region=0x3f region.1=0x3f c2=0x80 c2.1=0x80 c3=0x80 c5.1=0xc000 c5=0xc000 "
        "drain invalidate-I invalidate-D read SCTLR SCTLR=0x1000102f invalidate-I invalidate-D",
        "read SCTLR SCTLR=0x10001022 drain invalidate-D invalidate-I",
        every_segment_and_index() + "invalidate-I drain"};
    const family test_loop = section_map("test-clean test-clean test-clean invalidate-I drain");
    const family reading = section_map("invalidate-I invalidate-D drain");
    const family invalidating =
        section_map("clean-D invalidate-I drain", "invalidate-ID drain", 0x1000100F);
    family unaligned = section_map("clean-D invalidate-I clean-U drain",
                                   "read SCTLR SCTLR=0x10400000 drain", 0x1040503D);
    // When deferred, this core still invalidates its instruction cache but leaves out both
    // cleaning steps, clean-D and clean-U.
    unaligned.deferred_clean = "invalidate-I drain";
    const family cpuid = {
        "read SCTLR SCTLR=0x10000022 isb drain invalidate-TLB read SCTLR c2=0x40004000 "
        "c3=0xfffffffd TTBCR=0x20 cp15-isb SCTLR=0x40503d read SCTLR cp15-isb",
        "read SCTLR SCTLR=0x405038 invalidate-TLB invalidate-BP drain cp15-isb",
        "read SCTLR clean-address=0x1000 clean-address=0x1040 drain invalidate-I drain cp15-isb",
        "read SCTLR drain invalidate-I drain cp15-isb", 0xC0E};

    // Where a row has one, the core is such that a later row would match it too.
    std::pair<uint32_t, family> rows[] = {
        {0x41050FF0, nothing},         {0x410271F0, nothing},
        {0x418072F3, section_map("")}, {0x410F7400, unified},
        {0x41059461, split},           {ARM926, test_loop},
        {0x54027700, nothing},         {0x4401A11B, reading},
        {0x6901B119, reading},         {0x560569F0, reading},
        {0x56158FF0, test_loop},       {0x56051311, test_loop},
        {0x66055261, invalidating},    {0x41129200, reading},
        {0x69052D00, reading},         {0x4106A262, test_loop},
        {0x4117B363, unaligned},       {CORTEX_A15, cpuid},
        {0x66015260, nothing},         {0, nothing},
    };
    // The four calls share one core and their order counts: the disable, and on the CPUID core the
    // clean too, reads the SCTLR that the enable wrote.
    for (const auto& [main_id, expected] : rows) {
        SCOPED_TRACE(hex(main_id));
        cache_bench core(main_id);
        EXPECT_EQ(core.operate("caches_enable", PAYLOAD), expected.enable);
        EXPECT_EQ(core.word(0x40004000 + 0x400 * 4) & 0xFFF, expected.ram_entry);
        EXPECT_EQ(core.operate("caches_clean_range", PAYLOAD | DEFERRED, 0x1004, 0x1041),
                  expected.deferred_clean);
        EXPECT_EQ(core.operate("caches_clean_range", PAYLOAD, 0x1004, 0x1041), expected.clean);
        EXPECT_EQ(core.operate("caches_disable", PAYLOAD), expected.disable);
    }
}

TEST(cache_routines, the_section_table_caches_the_window_and_the_start_up)
{
    // code_sections lists what must be cached outside the RAM window because the start-up lies
    // there. An image at 0x80000000 gets sections 0x800 and 0x801, but one at 0xFFF00000 only
    // 0xFFF, as the next would wrap to section 0.
    struct {
        uint32_t ram_base, image;
        std::vector<uint32_t> code_sections;
    } cases[] = {
        {0, 0x1000000, {}},
        {0x40200000, 0x80000000, {0x800, 0x801}},
        {0x40000000, 0x800FEFC0, {0x800, 0x801}}, // a boundary just after the start-up's first byte
        {0xF0000000, 0xF1000000, {}},
        {0xF8000000, 0xF9000000, {}},
        {0x40000000, 0xFFF00000, {0xFFF}},
    };
    for (auto [main_id, ram_bits] : {std::pair{ARM926, 0xC1Eu}, {CORTEX_A15, 0xC0Eu}}) {
        for (const auto& row : cases) {
            cache_bench core(main_id, row.image);
            core.operate("caches_enable", row.ram_base + 0x8000);
            for (uint32_t section = 0; section < 4096; ++section) {
                // For RAM at 0x40200000, section 0x401 minus 0x402 wraps and is not cached, while
                // 0x402 to 0x501 are. A window that starts at 0xF80 stops at 0xFFF and does not go
                // on at section 0.
                bool cached = section - (row.ram_base >> 20) < 256 ||
                              std::ranges::count(row.code_sections, section) != 0;
                ASSERT_EQ(hex(core.word(row.ram_base + 0x4000 + section * 4)),
                          hex(section << 20 | (cached ? ram_bits : 0xC12)));
            }
        }
    }
}

TEST(cache_routines, a_cpuid_core_without_an_mmu_gets_caches_but_no_translation)
{
    cache_bench core(0x411FC153);
    // The lowest 4 bits tell of support for virtual memory: 0 here, 5 by default in cache_bench.
    // Bit 0 of SCTLR therefore has to stay clear, 0x40503c instead of 0x40503d, and no table is
    // written.
    core.control["ID_MMFR0"] = 0x30;
    core.control["SCTLR"] = 0x20;
    EXPECT_EQ(core.operate("caches_enable", PAYLOAD),
              "read SCTLR drain read SCTLR cp15-isb SCTLR=0x40503c read SCTLR cp15-isb");
    EXPECT_EQ(core.word(0x40004000), 0);
}

TEST(cache_routines, a_range_is_cleaned_line_by_line_and_each_line_once)
{
    // The start is rounded down before the comparison, so 0x1004 to 0x1004 still cleans one line
    // while 0x1000 to 0x1000 cleans none. The third row crosses the sign bit, an end of 0 means 4
    // GiB, and the last row's ID_MMFR1 replaces the line operations with one clean-D.
    struct {
        uint32_t start, end;
        std::string lines;
        uint32_t id_mmfr1 = 0;
    } cases[] = {
        {0x1000, 0x1000, ""},
        {0x1004, 0x1004, "clean-address=0x1000 "},
        {0x7FFFFFC0, 0x80000040, "clean-address=0x7fffffc0 clean-address=0x80000000 "},
        {0xFFFFFFC0, 0, "clean-address=0xffffffc0 "},
        {0x1000, 0x9000, "clean-D ", 0x10000},
    };
    for (const auto& row : cases) {
        cache_bench core(CORTEX_A15);
        core.control["ID_MMFR1"] = row.id_mmfr1;
        // Nothing has enabled the caches on this core, so bit 5 of SCTLR is still clear and is set
        // first. After caches_enable it is already set and this write is absent, as the CPUID row
        // above shows.
        EXPECT_EQ(core.operate("caches_clean_range", PAYLOAD, row.start, row.end),
                  "read SCTLR SCTLR=0x10000022 isb " + row.lines +
                      "drain invalidate-I drain cp15-isb");
    }
}

TEST(cache_routines, cleaning_by_reading_goes_by_the_cache_type)
{
    // A CTR that repeats the main ID says nothing of the cache, and 64 KiB are read in steps of
    // 32. Otherwise bits 18 to 21 give 512 << 5 = 0x4000 bytes, half as much again with bit 14
    // set, and twice that is read: 0x8000 and 0xC000. Bits 12 and 13 give the step, 8 << 2 = 32 or
    // 8 << 3 = 64.
    struct {
        uint32_t cache_type, size, step;
    } cases[] = {
        {SA110, 0x10000, 32}, {5 << 18 | 2 << 12, 0x8000, 32}, {5 << 18 | 7 << 12, 0xC000, 64}};
    for (const auto& row : cases) {
        cache_bench core(SA110);
        core.control["CTR"] = row.cache_type;
        core.operate("caches_clean_range", PAYLOAD);
        // Drops the reads below the routine, so that the sweep is left to count: 0x10000 bytes in
        // steps of 32 make 2048 reads.
        std::erase_if(core.reads,
                      [&](uint32_t at) { return at < core.address_of("caches_clean_range"); });
        ASSERT_EQ(core.reads.size(), row.size / row.step);
        EXPECT_EQ(core.reads.front() % 64, 0);
        EXPECT_EQ(core.reads.back() - core.reads.front(), row.size - row.step);
    }
}

TEST(hyp_stub, preparing_writes_each_register_in_order_and_the_gic_only_where_it_can)
{
    // Of HDCR, all ones before, the low 5 bits survive. SCTLR goes from 0xffffffdf to 0xffe7fe7f:
    // bit 5 gets set, and bits 7, 8, 19 and 20 get cleared.
    std::string always = "HVBAR=" + hex(IMAGE + demo_image()["hyp_vector_table"]) +
                         " HCR=0x0 HCPTR=0x0 HSTR=0x0 HSCTLR=0x0 HDCR=0x1f read SCTLR "
                         "SCTLR=0xffe7fe7f VPIDR=0x412fc0f1 VMPIDR=0x80000001";
    // With 0 in the top 4 bits of ID_PFR1 the GIC registers must not be touched. With 1 there,
    // ICC_HSRE is written, but ICH_HCR follows only if bit 0 of ICC_HSRE has stuck; stuck_bits of
    // 1 keeps it at zero.
    struct {
        bool in_hyp_mode;
        uint32_t id_pfr1, stuck_bits;
        std::string trace;
    } cases[] = {
        {false, 1 << 28, 0, ""},
        {true, 0x0FFFFFFF, 0, always},
        {true, 1 << 28, 1, always + " ICC_HSRE=0xf isb"},
        {true, 1 << 28, 0, always + " ICC_HSRE=0xf isb ICH_HCR=0x0"},
    };
    for (const auto& row : cases) {
        simulated_core core(CORTEX_A15);
        core.load(demo_image(), IMAGE);
        core.pretend_hyp_mode = row.in_hyp_mode;
        core.control.insert({{"HDCR", ~0u},
                             {"SCTLR", ~0x20u},
                             {"MPIDR", 0x80000001},
                             {"ID_PFR1", row.id_pfr1},
                             {"ICC_HSRE", 6}});
        core.stuck_at_zero["ICC_HSRE"] = row.stuck_bits;
        core.call("prepare_hyp_mode");
        EXPECT_EQ(joined(core.trace), row.trace);
    }
}

TEST(second_entry, on_the_firmware_s_mmu_it_cleans_what_is_read_later_with_barriers_for_the_mode)
{
    constexpr uint32_t TREE = 0x48000010;
    for (bool in_hyp_mode : {false, true}) {
        cache_bench core(CORTEX_A15);
        core.pretend_hyp_mode = in_hyp_mode;
        core.control["SCTLR"] = 0x1025;
        core.control["HSCTLR"] = 0x40001005;
        core.set(0, PAYLOAD);
        core.set(1, TREE);
        core.set(2, 0x100);
        ASSERT_EQ(core.run_to_kernel(core.address_of("startup_after_boot_services"), PAYLOAD), "");

        // The start need not lie on a line boundary: the tree from 0x48000010 to 0x48000110 takes
        // five lines, 0x48000000 to 0x48000100.
        auto clean = [&](uint32_t start, uint32_t end) {
            std::string text = "read SCTLR ";
            for (uint32_t line = start & ~63; line < end; line += 64)
                text += "clean-address=" + hex(line) + " ";
            return text + (in_hyp_mode ? "dsb invalidate-I dsb isb "
                                       : "drain invalidate-I drain cp15-isb ");
        };
        std::string vectors = hex(core.address_of("handover_hyp_vector_table"));
        // Code, devicetree and unpacked kernel are cleaned before the caches go off, because
        // uncached reads would miss what is still dirty in them. In hyp mode HSCTLR loses bit 30
        // early and its cache and MMU bits last: 0x40001005, 0x1005, 0x1000.
        EXPECT_EQ(
            joined(core.trace),
            clean(core.address_of("startup_run_in_place"), core.address_of("second_entry_end")) +
                (in_hyp_mode ? "HSCTLR=0x1005 HVBAR=" + vectors + " isb " : "read SCTLR ") +
                clean(TREE, TREE + 0x100) + clean(PAYLOAD, PAYLOAD + demo_kernel().size()) +
                "read SCTLR SCTLR=0x1020 invalidate-TLB invalidate-BP " +
                (in_hyp_mode ? "dsb isb HSCTLR=0x1000 isb" : "drain cp15-isb"));
    }
}

} // namespace
