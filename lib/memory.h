// The standard memory routines, and a wipe for secrets.
#pragma once

#include <cstdint>
#include <cstring>

// A word of memory that may have been written as anything else.
using memory_word [[gnu::may_alias]] = uint32_t;

inline bool is_word_aligned(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer) % sizeof(memory_word) == 0;
}

// Unlike a plain memset, this is not optimised away when the memory is never read again.
inline void wipe_memory(void* memory, size_t size)
{
    memset(memory, 0, size);
    asm volatile("" : : "r"(memory) : "memory");
}
