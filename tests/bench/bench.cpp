// Speed, size, stack and arena of the real image, as one table.
//
// Speed is in guest instructions from reset to the kernel's first, which is exact on any host.
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "image/layout.h"
#include "tests/boot/machines/boot_image.h"
#include "tests/boot/machines/qemu.h"
#include "tests/guest/guest.h"

namespace {

// The guest's result is in ticks. This factor holds only together with shift=0 in measure, where
// each instruction takes one nanosecond of virtual time.
constexpr uint32_t INSTRUCTIONS_PER_TICK = 16;
constexpr uint32_t RAM_BASE = 0x40200000, PAYLOAD = RAM_BASE + PAYLOAD_BASE_OFFSET;
constexpr uint32_t CLEAR_OF_KERNEL = 0x44000000, LOADER = 0x47000000, TREE = 0x47100000;
constexpr uint8_t PAINT = 0xA5;
constexpr uint32_t BSS_OVERRUN = 16; // zeroing the BSS may reach into the stack's bottom

struct measurement {
    double instructions;
    uint32_t stack, arena;
};

measurement measure(const boot_image& image, uint32_t address)
{
    bytes painted = image.content;
    // The image is extended up to the arena's end with a known byte, so that what the run changes
    // in stack and arena shows afterwards.
    painted.resize(image["decompression_arena_end"], PAINT);
    bytes tree =
        compile_devicetree(R"(memory { device_type = "memory"; reg = <0x40200000 0x7000000>; };)");
    qemu machine(virt(), "-icount shift=0,sleep=off" + load_at(address, painted) +
                             load_at(TREE, tree) +
                             load_at(LOADER, guest_program("loader", {0, 0, TREE, address, 0xD3})) +
                             start_at(LOADER));
    if (machine.wait_for_exit() != 0)
        throw std::runtime_error(machine.transcript());

    auto is_used = [](uint8_t byte) { return byte != PAINT; };
    // The stack ends where the arena begins. Its lowest 16 bytes are left out, since zeroing them
    // with the BSS would look like full use of the stack.
    uint32_t top = address + image["STARTUP_STACK_TOP"], depth = STARTUP_STACK_SIZE - BSS_OVERRUN;
    bytes stack = machine.read(top - depth, depth), arena = machine.read(top, ARENA_SIZE);
    // Stack use runs from the lowest changed byte up to the top, arena use from its start to the
    // highest changed byte. A lowest change 0x300 bytes below the top gives 0x300, even if bytes
    // in between were left alone.
    return {double(machine.word(PAYLOAD + GUEST_RESULTS)) * INSTRUCTIONS_PER_TICK,
            uint32_t(stack.end() - std::find_if(stack.begin(), stack.end(), is_used)),
            uint32_t(arena.rend() - std::find_if(arena.rbegin(), arena.rend(), is_used))};
}

// Plain copies would compress to nothing. These differ in every word but the calls, so that each
// is as much work as the original.
bytes disguised_copies(const bytes& code, int count)
{
    bytes copies;
    for (int copy = 0; copy < count; ++copy) {
        for (size_t word = 0; word + 4 <= code.size(); word += 4) {
            // An ARM word whose last byte in memory is 0xEB is an unconditional BL and stays as it
            // is. Other bytes are XORed with copy * 5: copy 0 is unchanged, copy 1 uses 5 and copy
            // 19 uses 95.
            for (size_t at = word; at < word + 4; ++at)
                copies.push_back(code[word + 3] == 0xEB ? code[at] : code[at] ^ copy * 5);
        }
    }
    return copies;
}

} // namespace

int main()
{
    bytes code = read_file("/usr/lib/u-boot/qemu_arm/u-boot.bin");
    bytes small = guest_program("bench_kernel") + code;
    bytes large = guest_program("bench_kernel") + disguised_copies(code, 20);
    boot_image image = make_image(small);

    measurement in_place = measure(image, CLEAR_OF_KERNEL);
    // So close above the kernel's place, the image has to move itself before it unpacks. Only the
    // instruction count of this run is used.
    measurement moved = measure(image, PAYLOAD + 0x10000);
    measurement large_kernel = measure(make_image(large), CLEAR_OF_KERNEL);
    // Both runs boot the same image, so their difference in instructions is put down to the move,
    // which is taken to cover startup_resume to the end of the file.
    size_t bytes_moved = image.content.size() - image["startup_resume"];

    struct {
        std::string name;
        double value, limit;
        int decimals;
    } rows[] = {
        {"Instructions per byte, kernel of " + std::to_string(small.size()) + " bytes",
         in_place.instructions / small.size(), 105, 2},
        {"Instructions per byte, kernel of " + std::to_string(large.size()) + " bytes",
         large_kernel.instructions / large.size(), 105, 2},
        {"Self-move, instructions per byte moved",
         (moved.instructions - in_place.instructions) / bytes_moved, 0.5, 2},
        {"Bytes before the payload", double(image["payload_stream"]), 48 * 1024, 0},
        {"Bytes of stack used", double(std::max(in_place.stack, large_kernel.stack)),
         STARTUP_STACK_SIZE / 2, 0},
        {"Bytes of arena used", double(std::max(in_place.arena, large_kernel.arena)),
         ARENA_SIZE / 2, 0},
    };

    bool within_limits = true;
    printf("%-50s %10s %10s\n", "", "measured", "limit");
    for (const auto& row : rows) {
        // Accumulates instead of stopping, so that the whole table is printed before a single
        // excess makes the exit status 1.
        within_limits &= row.value <= row.limit;
        printf("%-50s %10.*f %10.*f%s\n", row.name.c_str(), row.decimals, row.value, row.decimals,
               row.limit, row.value <= row.limit ? "" : "  EXCEEDED");
    }
    return within_limits ? 0 : 1;
}
