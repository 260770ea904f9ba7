#include "tests/support/handover_view.h"

#include <algorithm>
#include <stdexcept>

#include "lib/devicetree.h"

std::string guid_text(const void* guid)
{
    std::string text;
    for (int index : {3, 2, 1, 0, -1, 5, 4, -1, 7, 6, -1, 8, 9, -1, 10, 11, 12, 13, 14, 15}) {
        if (index < 0) {
            text += '-';
            continue;
        }
        uint8_t byte = static_cast<const uint8_t*>(guid)[index];
        text += {"0123456789ABCDEF"[byte >> 4], "0123456789ABCDEF"[byte & 15]};
    }
    return text;
}

uint64_t handover_view::number(uint32_t address, uint32_t size) const
{
    uint64_t value = 0;
    memcpy(&value, read(address, size).data(), size);
    return value;
}

bytes handover_view::devicetree() const
{
    return read(devicetree_address, fdt_totalsize(read(devicetree_address, 40).data()));
}

std::optional<bytes> handover_view::property(const char* path, const char* name) const
{
    bytes tree = devicetree();
    int length;
    const void* value = fdt_getprop(tree.data(), fdt_path_offset(tree.data(), path), name, &length);
    return value != nullptr ? std::optional(bytes_at(value, length)) : std::nullopt;
}

std::string handover_view::text_property(const char* path, const char* name) const
{
    std::optional<bytes> value = property(path, name);
    if (!value)
        return "(absent)";
    if (value->empty() || value->back() != 0)
        return "(not terminated)";
    return {value->begin(), value->end() - 1};
}

uint64_t handover_view::chosen_number(const char* name, size_t size) const
{
    std::optional<bytes> value = property("/chosen", name);
    if (!value || value->size() != size)
        throw std::runtime_error(std::string(name) + " is missing or has the wrong size");
    uint64_t result = 0;
    for (uint8_t byte : *value)
        result = result << 8 | byte;
    return result;
}

std::vector<mapped_range> handover_view::memory_map() const
{
    uint64_t start = chosen_number("orvex,uefi-mmap-start", 8);
    uint64_t end = start + chosen_number("orvex,uefi-mmap-size", 4);
    uint64_t stride = chosen_number("orvex,uefi-mmap-desc-size", 4);
    std::vector<mapped_range> ranges;
    for (uint32_t at = start; at < end; at += stride) {
        ranges.push_back({uint32_t(number(at)), number(at + 8, 8), number(at + 16, 8),
                          number(at + 24, 8) * 0x1000, number(at + 32, 8) >> 63 != 0});
    }
    return ranges;
}

bool handover_view::is_held(uint32_t address, uint32_t size) const
{
    constexpr uint32_t LOADER_DATA = 2;
    uint64_t covered = 0;
    for (const mapped_range& range : memory_map()) {
        uint64_t start = std::max<uint64_t>(range.physical_start, address);
        uint64_t end = std::min(range.physical_start + range.size, uint64_t{address} + size);
        if (range.type == LOADER_DATA && start < end)
            covered += end - start;
    }
    return covered == size;
}

std::vector<std::string> handover_view::problems(uint32_t table) const
{
    std::vector<std::string> found;
    auto require = [&](bool condition, const char* problem) {
        if (!condition)
            found.push_back(problem);
    };
    require(chosen_number("orvex,uefi-mmap-start", 8) == table + 24, "wrong map start");
    require(chosen_number("orvex,uefi-mmap-size", 4) == number(table), "wrong map size");
    require(chosen_number("orvex,uefi-mmap-desc-size", 4) == number(table + 4), "wrong stride");
    require(chosen_number("orvex,uefi-mmap-desc-ver", 4) == number(table + 8), "wrong version");
    require(read(chosen_number("orvex,uefi-system-table", 8), 8) == bytes_of("IBI SYST"),
            "no system table");
    require(fdt_num_mem_rsv(devicetree().data()) == 0, "memory reservations are left");
    require(is_held(devicetree_address, 0x200000), "the devicetree lies in free memory");
    return found;
}
