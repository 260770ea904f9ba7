// What the stub has handed over, read as a kernel would read it: by offsets and by names, without
// the stub's own definitions. Serves the fake firmware and the real ones alike.
#pragma once

#include <functional>
#include <optional>

#include "tests/support/files.h"

constexpr char PROCESSOR_STATE_TABLE[] = "EF79E4AA-3C3D-4989-B902-07A943E550D2";
constexpr char MEMRESERVE_TABLE[] = "888EB0C6-8EDE-4FF5-A8F0-9AEE5CB977C2";
constexpr char MEMORY_MAP_TABLE[] = "800F683F-D08B-423A-A293-965C3C6FE2B4";
constexpr char FRAMEBUFFER_TABLE[] = "E03FC20A-85DC-406E-B90E-4AB502371D95";
constexpr char EVENT_LOG_TABLE[] = "B7799CB0-ECA2-4943-9667-1FAE07B747FA";
constexpr char INITRD_TABLE[] = "5568E427-68FC-4F3D-AC74-CA555231CC68";
constexpr char SEED_TABLE[] = "1CE1E5BC-7CEB-42F2-81E5-8AADF180F57B";

std::string guid_text(const void* guid);

struct mapped_range {
    uint32_t type;
    uint64_t physical_start, virtual_start, size;
    bool is_runtime;
};

struct handover_view {
    std::function<bytes(uint32_t address, uint32_t size)> read;
    uint32_t devicetree_address;

    uint64_t number(uint32_t address, uint32_t size = 4) const;

    bytes devicetree() const;
    std::optional<bytes> property(const char* path, const char* name) const;
    std::string text_property(const char* path, const char* name) const; // "(absent)" if it is

    // Throws unless the property is in "/chosen" with that size.
    uint64_t chosen_number(const char* name, size_t size) const;

    std::vector<mapped_range> memory_map() const;

    // Whether the map keeps the whole range from being taken for free memory.
    bool is_held(uint32_t address, uint32_t size) const;

    // What is wrong with the devicetree, given the address of the memory-map table.
    std::vector<std::string> problems(uint32_t memory_map_table) const;
};
