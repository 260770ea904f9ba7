/*
 * Serves pool blocks and pages from one fixed address range, which is poisoned at first,
 * unpoisoned where it is handed out and poisoned again when freed. Pool blocks come from a
 * position that only moves up. Pages come from a search of the memory map, which is built anew
 * from the initial ranges and the live runs. A free that matches nothing is added to the caller's
 * violation list and changes nothing else. Successful pool and page calls raise map_key, but
 * place() does not.
 */
#include "tests/host/fake/memory.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "lib/address.h"

namespace {

// Pool blocks are never used twice, so a stale pointer always traps.
constexpr uint32_t POOL_SIZE = 0x800000;
// The pool ends where the RAM starts, so a single mapping covers both.
constexpr uint32_t POOL_START = FAKE_RAM_START - POOL_SIZE;
constexpr uint32_t RED_ZONE = 64;
constexpr uint8_t DIRT = 0xD7;

// Dirtying all of the kernel region, which the stub never touches, would only slow the fuzzers.
constexpr uint64_t MOST_DIRT = 0x200000;

void map_and_poison()
{
    // Mapped once per process, while the poisoning below is repeated for each new memory, so what
    // an earlier one handed out traps again. The flag keeps mmap from replacing an existing
    // mapping; comparing the address catches both an error and a mapping placed elsewhere.
    static void* mapped =
        mmap(pointer_at(POOL_START), POOL_SIZE + FAKE_RAM_SIZE, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (mapped != pointer_at(POOL_START))
        throw std::runtime_error("cannot map the fake RAM");
    ASAN_POISON_MEMORY_REGION(mapped, POOL_SIZE + FAKE_RAM_SIZE);
}

bool is_backed(uint64_t start, uint64_t end)
{
    // Ranges outside the fake RAM exist only in the memory map. Nothing is mapped there, so they
    // must be neither filled nor poisoned.
    return start >= FAKE_RAM_START && end <= FAKE_RAM_START + FAKE_RAM_SIZE;
}

uint64_t end_of(const EFI_MEMORY_DESCRIPTOR& range)
{
    return range.PhysicalStart + range.NumberOfPages * EFI_PAGE_SIZE;
}

} // namespace

fake_memory::fake_memory(std::vector<std::string>& violation_list)
    : violations(violation_list), next_block(POOL_START)
{
    map_and_poison();
    ranges = {
        {EfiRuntimeServicesData, 0x09010000, 0, 1, EFI_MEMORY_RUNTIME},
        {EfiConventionalMemory, FAKE_RAM_START, 0, FAKE_RAM_SIZE / EFI_PAGE_SIZE, 0},
        {EfiRuntimeServicesData, 0x50003000, 0, 5, EFI_MEMORY_RUNTIME},
    };
}

void* fake_memory::take(uint32_t size)
{
    // Compares with the space left instead of adding, as next_block + size could overflow. The cap
    // on next_block below keeps this difference from going under zero.
    if (size > FAKE_RAM_START - RED_ZONE - next_block)
        return nullptr;
    void* block = pointer_at(next_block);
    // 100 bytes move the position by 168: 164 with the red zone, rounded up to 8. The red zone
    // stays poisoned, so an overrun traps.
    next_block = std::min(align_up(next_block + size + RED_ZONE, 8), FAKE_RAM_START - RED_ZONE);
    ASAN_UNPOISON_MEMORY_REGION(block, size);
    return memset(block, DIRT, size);
}

void* fake_memory::place(const bytes& content)
{
    auto* block = static_cast<uint8_t*>(take(content.size()));
    std::copy(content.begin(), content.end(), block);
    return block;
}

void* fake_memory::allocate_pool(EFI_MEMORY_TYPE type, uint32_t size)
{
    void* block = take(size);
    if (block != nullptr) {
        pool[address_of(block)] = {size, type};
        ++map_key;
    }
    return block;
}

void* fake_memory::allocate_pool(const bytes& content)
{
    return memcpy(allocate_pool(EfiLoaderData, content.size()), content.data(), content.size());
}

void fake_memory::free_pool(void* block)
{
    auto entry = pool.find(address_of(block));
    if (entry == pool.end())
        return violations.push_back("FreePool of " + hex(address_of(block)) + ", not allocated");
    // The content must be saved before the poisoning, after which this read would trap.
    freed_pool[entry->first] = bytes_at(block, entry->second.size);
    // AddressSanitizer tracks units of 8 bytes, so the last one is poisoned whole. The red zone
    // keeps the rounding clear of the next block.
    ASAN_POISON_MEMORY_REGION(block, align_up(entry->second.size, 8));
    pool.erase(entry);
    ++map_key;
}

EFI_STATUS fake_memory::allocate_pages(EFI_ALLOCATE_TYPE how, uint64_t count, uint64_t& address)
{
    uint64_t size = count * EFI_PAGE_SIZE;
    std::vector<EFI_MEMORY_DESCRIPTOR> map = memory_map();
    // Goes from the last range down and takes the top of the first fit, so allocations come from
    // high addresses.
    for (auto range = map.rbegin(); range != map.rend(); ++range) {
        // Unless an exact place is asked for, "address" comes in as the highest byte allowed. With
        // 0x41FFFFFF and one page, the end is 0x42000000 and the result 0x41FFF000.
        uint64_t end =
            how == AllocateAddress ? address + size : std::min(end_of(*range), address + 1);
        if (range->Type != EfiConventionalMemory || end > end_of(*range) ||
            end < range->PhysicalStart + size)
            continue;

        address = end - size;
        // Zero pages succeed but leave no run, and free_pages accordingly refuses a count of 0.
        if (size != 0)
            pages[address] = end;
        if (is_backed(address, end)) {
            ASAN_UNPOISON_MEMORY_REGION(pointer_at(address), size);
            memset(pointer_at(address), DIRT, std::min(size, MOST_DIRT));
        }
        ++map_key;
        return EFI_SUCCESS;
    }
    return how == AllocateAddress ? EFI_NOT_FOUND : EFI_OUT_OF_RESOURCES;
}

void fake_memory::free_pages(uint64_t address, uint64_t count)
{
    uint64_t end = address + count * EFI_PAGE_SIZE;
    // The freed part must lie within a single run. Neighbouring runs are not merged, so one call
    // cannot free across two allocations.
    auto run = std::find_if(pages.begin(), pages.end(), [&](const auto& held) {
        return held.first <= address && end <= held.second;
    });
    if (run == pages.end() || count == 0 || address % EFI_PAGE_SIZE != 0)
        return violations.push_back("FreePages of " + hex(address) + "-" + hex(end) +
                                    ", not allocated");

    // Copied first, because erasing the run invalidates the iterator. What lies before and after
    // the freed part stays allocated: freeing the middle one of three pages leaves two runs of one
    // page.
    auto [run_start, run_end] = std::pair(*run);
    pages.erase(run);
    if (run_start != address)
        pages[run_start] = address;
    if (run_end != end)
        pages[end] = run_end;
    if (is_backed(address, end))
        ASAN_POISON_MEMORY_REGION(pointer_at(address), end - address);
    ++map_key;
}

uint64_t fake_memory::page_bytes() const
{
    uint64_t total = 0;
    for (auto [start, end] : pages)
        total += end - start;
    return total;
}

std::vector<EFI_MEMORY_DESCRIPTOR> fake_memory::memory_map() const
{
    std::vector<EFI_MEMORY_DESCRIPTOR> map;
    // Cuts each range at the live runs, which the map yields in ascending order. "done" is the end
    // of what is listed so far. If only the last page of the RAM is taken, this gives 0x3FFF free
    // pages and one EfiLoaderData page, and the closing call adds nothing.
    for (const EFI_MEMORY_DESCRIPTOR& range : ranges) {
        uint64_t done = range.PhysicalStart;
        auto add_up_to = [&](uint64_t end, EFI_MEMORY_TYPE type) {
            if (end != done)
                map.push_back({type, done, 0, (end - done) / EFI_PAGE_SIZE, range.Attribute});
            done = end;
        };
        for (auto [start, end] : pages) {
            if (start >= range.PhysicalStart && end <= end_of(range)) {
                add_up_to(start, range.Type);
                add_up_to(end, EfiLoaderData);
            }
        }
        add_up_to(end_of(range), range.Type);
    }
    return map;
}
