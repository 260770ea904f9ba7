#include "startup/ram_base.h"

#include <gtest/gtest.h>

#include "lib/devicetree.h"
#include "tests/support/files.h"

namespace {

constexpr uint32_t GUESS = 0x80000000;

std::string cells(int address, int size)
{
    return "#address-cells = <" + std::to_string(address) + ">; #size-cells = <" +
           std::to_string(size) + ">;";
}

std::string memory(const std::string& reg, const std::string& more = "")
{
    static int count;
    return "m" + std::to_string(++count) + " { device_type = \"memory\"; reg = <" + reg + ">; " +
           more + " };";
}

std::string usable(const std::string& range)
{
    return "chosen { orvex,usable-memory-range = <" + range + ">; };";
}

void expect_bases(std::initializer_list<std::pair<std::string, uint32_t>> cases)
{
    for (const auto& [root, base] : cases)
        EXPECT_EQ(hex(find_ram_base(GUESS, compile_devicetree(root).data())), hex(base)) << root;
}

TEST(ram_base, the_guess_stands_if_a_bank_holds_it_and_else_the_lowest_bank_is_taken)
{
    expect_bases({
        {"", GUESS},
        {memory("0x20000000 0x1000") + memory("0x80000000 1"), GUESS},
        {memory("0xA0000000 0x1000 0x20000000 0x1000"), 0x20000000},
        {memory("0x70000000 0x10000000"), 0x70000000},
        {memory("0x70000000 0xF0000000"), GUESS},
        {memory("0 0x1000"), 0},
        {memory("0x20000001 0x1000"), 0x20200000},
        {memory("0x10000000 0 0x20000000 1 0"), 0x20000000},
        {memory("0xFFE00000 0x1000"), 0xFFE00000},
        {memory("0xFFE00001 0x1000"), GUESS},
    });
}

TEST(ram_base, cell_counts_shape_the_entries)
{
    expect_bases({
        {cells(2, 2) + memory("1 0 0 0x1000  0 0x90000000 1 0"), 0x90000000},
        {cells(2, 1) + memory("0 0x20000000 0x1000"), 0x20000000},
        {cells(1, 2) + memory("0x20000000 1 0"), GUESS},
        {"#address-cells = [00 02];" + memory("0x20000000 0x1000"), 0x20000000},
        {cells(3, 1) + memory("0 0 0x20000000 1"), GUESS},
        {cells(0, 1) + memory("0x20000000 1"), GUESS},
        {cells(1, 0) + memory("0x20000000 1"), GUESS},
        {cells(0, 0) + memory("0x20000000 1"), GUESS},
    });
}

TEST(ram_base, only_memory_nodes_count_and_their_usable_memory_comes_first)
{
    expect_bases({
        {"bus { " + memory("0x20000000 1") + " };", 0x20000000},
        {R"(device_type = "memory"; reg = <0x20000000 1>;)", 0x20000000},
        {R"(a { device_type = "Memory"; reg = <0 1>; }; b { device_type = "memory2"; reg = <0 1>; };
            c { device_type; reg = <0 1>; }; memory { reg = <0 1>; };)",
         GUESS},
        {memory("0 1", "orvex,usable-memory = <0x20000000 1>;"), 0x20000000},
        {memory("0 1", "orvex,usable-memory = <0x20000000>;"), GUESS},
        {memory("0 1", "orvex,usable-memory;"), GUESS},
    });
}

TEST(ram_base, a_usable_range_clips_the_banks_and_overrules_the_guess)
{
    expect_bases({
        {usable("0x180000 0x10000000") + memory("0 0xC0000000"), 0x200000},
        {usable("0x10000000 0x20000000 0 1") + memory("0 0x10000000 0x20000000 1"), 0x20000000},
        {usable("0x10000000 0x10000000") + memory("0x20000000 1"), GUESS},
        {usable("0xF0000000 0x20000000") + memory("0xE0000000 0x40000000"), 0xF0000000},
        {usable("0x20000000 0") + memory("0x20000000 1"), GUESS},
        {usable("0x40000000") + memory("0x20000000 1"), 0x20000000},
        {cells(2, 1) + usable("1 0 0x1000") + memory("0 0 0x1000"), GUESS},
    });
}

TEST(ram_base, the_guess_stands_without_a_sound_devicetree)
{
    EXPECT_EQ(find_ram_base(GUESS, nullptr), GUESS);
    EXPECT_EQ(find_ram_base(GUESS, little_endian(5).data()), GUESS);

    bytes tree = compile_devicetree(memory("0 1"));
    fdt_set_version(tree.data(), 1);
    EXPECT_EQ(find_ram_base(GUESS, tree.data()), GUESS);
}

TEST(ram_base, a_property_of_negative_length_is_not_read)
{
    bytes tree = compile_devicetree(memory("0x20000000 1") + memory("0 1"));
    int second = fdt_next_subnode(tree.data(), fdt_first_subnode(tree.data(), 0));
    fdt_get_property_w(tree.data(), second, "reg", nullptr)->len = cpu_to_fdt32(-4);
    EXPECT_EQ(find_ram_base(GUESS, tree.data()), 0x20000000);
}

} // namespace
