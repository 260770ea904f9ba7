/*
 * Works out from a flattened devicetree the lowest RAM address the start-up may use, and falls
 * back to the caller's guess when the tree gives no clear answer. find_ram_base reads the root's
 * cell counts first, because the later entries are decoded with them, then an optional limit under
 * /chosen. lowest_candidate walks the nodes with both and returns an unrounded address; rounding
 * and the final range check are left to find_ram_base. The functions share no state: what they
 * need travels in arguments and results.
 */
#include "startup/ram_base.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "lib/address.h"
#include "lib/byte_order.h"
#include "lib/devicetree.h"

namespace {

constexpr uint32_t CELL_SIZE = 4;
constexpr uint32_t NO_CANDIDATE = 0xFFFFFFFF;
// Unsigned negation gives 0xFFE00000, the last multiple of 0x200000 below 4 GiB. NO_CANDIDATE lies
// above it, so one comparison in find_ram_base rejects both a missing candidate and one that
// cannot be rounded up.
constexpr uint32_t HIGHEST_RAM_BASE = -RAM_BASE_ALIGN;

using property_value = std::span<const uint8_t>;

// Half-open: end is the first address past the range. It has 64 bits because a bank of 0x40000000
// bytes at 0xC0000000 ends at 0x100000000, which 32 bits would turn into 0.
struct memory_range {
    uint32_t start;
    uint64_t end;
};

// The shape of an (address, size) entry.
struct entry_format {
    uint32_t address_cells;
    uint32_t size_cells;

    uint32_t bytes() const { return (address_cells + size_cells) * CELL_SIZE; }
};

// An absent property has no data pointer; an empty one has.
property_value get_property(const void* blob, int node, const char* name)
{
    int length = 0;
    auto* value = static_cast<const uint8_t*>(fdt_getprop(blob, node, name, &length));
    if (value == nullptr || length < 0)
        return {};
    return {value, static_cast<size_t>(length)};
}

bool is_supported_cell_count(uint32_t count)
{
    return count == 1 || count == 2;
}

// Nothing for an entry that is empty or begins beyond 4 GiB.
std::optional<memory_range> read_range(const uint8_t* entry, entry_format format)
{
    uint64_t start = read_cells_value(entry, format.address_cells);
    uint64_t size = read_cells_value(entry + format.address_cells * CELL_SIZE, format.size_cells);
    if (size == 0 || start > UINT32_MAX)
        return std::nullopt;
    return memory_range{static_cast<uint32_t>(start), start + size};
}

// The entries of a memory node; none for any other node.
property_value memory_banks(const void* blob, int node)
{
    // A damaged value may lack its terminator.
    property_value type = get_property(blob, node, "device_type");
    auto* text = reinterpret_cast<const char*>(type.data());
    if (type.empty() || std::string_view(text, strnlen(text, type.size())) != "memory")
        return {};

    property_value banks = get_property(blob, node, "orvex,usable-memory");
    // The test is on the pointer and not on the size: an empty override still replaces reg, and
    // the node then contributes no banks.
    return banks.data() != nullptr ? banks : get_property(blob, node, "reg");
}

// NO_CANDIDATE when no bank qualifies, or when the guess has turned out to be in RAM.
uint32_t lowest_candidate(const void* blob, entry_format format, uint32_t incoming,
                          const std::optional<memory_range>& usable)
{
    uint32_t best = NO_CANDIDATE;
    for (int node = -1; (node = fdt_next_node(blob, node, nullptr)) >= 0;) {
        // Both cell counts have been checked to be 1 or 2, so an entry has 8 to 16 bytes and the
        // loop advances; a partial entry at the end is ignored.
        for (property_value rest = memory_banks(blob, node); rest.size() >= format.bytes();
             rest = rest.subspan(format.bytes())) {
            std::optional<memory_range> bank = read_range(rest.data(), format);
            if (!bank)
                continue;
            if (usable) {
                // The limit clips the bank: one from 0x40000000 to 0x48000000 under a limit that
                // starts at 0x44000000 yields 0x44000000. The guess is not consulted here.
                uint32_t start = std::max(bank->start, usable->start);
                if (start < std::min(bank->end, usable->end))
                    best = std::min(best, start);
            } else if (bank->start <= incoming && incoming < bank->end) {
                return NO_CANDIDATE;
            } else {
                best = std::min(best, bank->start);
            }
        }
    }
    return best;
}

} // namespace

uint64_t read_cells_value(const uint8_t* cells, uint32_t count)
{
    uint64_t first = load_be32(cells);
    return count == 2 ? (first << 32) | load_be32(cells + CELL_SIZE) : first;
}

uint32_t root_cells_count(const void* blob, const char* name)
{
    property_value count = get_property(blob, fdt_path_offset(blob, "/"), name);
    return count.size() >= CELL_SIZE ? load_be32(count.data()) : 1;
}

uint32_t find_ram_base(uint32_t incoming, const void* blob)
{
    if (blob == nullptr || load_be32(blob) != FDT_MAGIC)
        return incoming;

    entry_format format = {root_cells_count(blob, "#address-cells"),
                           root_cells_count(blob, "#size-cells")};
    if (!is_supported_cell_count(format.address_cells) ||
        !is_supported_cell_count(format.size_cells))
        return incoming;

    std::optional<memory_range> usable;
    property_value limit =
        get_property(blob, fdt_path_offset(blob, "/chosen"), "orvex,usable-memory-range");
    if (limit.size() >= format.bytes()) {
        usable = read_range(limit.data(), format);
        if (!usable)
            return incoming;
    }

    // Rounding anything higher up would wrap to address 0.
    uint32_t best = lowest_candidate(blob, format, incoming, usable);
    return best <= HIGHEST_RAM_BASE ? align_up(best, RAM_BASE_ALIGN) : incoming;
}
