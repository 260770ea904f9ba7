// The fake firmware's memory. It lies below 2 GiB, so that its addresses fit the stub's 32 bits.
//
// What it hands out is dirty, and AddressSanitizer traps any access to what it has not handed out.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "uefi/firmware/memory.h"

constexpr uint32_t FAKE_RAM_START = 0x40000000;
constexpr uint32_t FAKE_RAM_SIZE = 0x4000000;
constexpr auto EfiRuntimeServicesData = EFI_MEMORY_TYPE{6};

struct pool_entry {
    uint32_t size;
    EFI_MEMORY_TYPE type;
};

class fake_memory {
public:
    explicit fake_memory(std::vector<std::string>& violations);

    // The memory map before any allocation. Only ranges inside the fake RAM can be touched.
    std::vector<EFI_MEMORY_DESCRIPTOR> ranges;

    std::map<uint32_t, pool_entry> pool;  // the live blocks
    std::map<uint64_t, uint64_t> pages;   // start and end of the live runs
    std::map<uint32_t, bytes> freed_pool; // each block as it was when it was freed
    uint32_t map_key = 1;

    // Memory that stays the firmware's own.
    void* place(const bytes& content);

    void* allocate_pool(EFI_MEMORY_TYPE type, uint32_t size);
    void* allocate_pool(const bytes& content);
    void free_pool(void* block);

    EFI_STATUS allocate_pages(EFI_ALLOCATE_TYPE how, uint64_t count, uint64_t& address);
    void free_pages(uint64_t address, uint64_t count);
    uint64_t page_bytes() const;

    std::vector<EFI_MEMORY_DESCRIPTOR> memory_map() const;

private:
    void* take(uint32_t size);

    std::vector<std::string>& violations;
    uint32_t next_block;
};
