#include "decompress/arena.h"

#include "image/global_offset_table.h"
#include "lib/address.h"

constexpr uint32_t BLOCK_ALIGNMENT = 8;

void* arena_alloc(int32_t size)
{
    if (size < 0)
        return nullptr;

    uint32_t& next = *global_offset_table.arena_next;
    uint32_t start = *global_offset_table.arena_start;
    uint32_t block = align_up(next != 0 ? next : start, BLOCK_ALIGNMENT);

    // A refused request uses up its space too, so all later ones fail until the arena is reset.
    next = block + size;
    if (next - start >= *global_offset_table.arena_end - start) // an end at 4 GiB reads as 0
        return nullptr;

    ++*global_offset_table.arena_live_count;
    return pointer_at(block);
}

void arena_release(void*)
{
    if (--*global_offset_table.arena_live_count == 0)
        *global_offset_table.arena_next = *global_offset_table.arena_start;
}
