// What XZ Embedded asks of its host. The build forces this file in ahead of the library's sources,
// and the guard is the library's own, so a configuration that came with a user's copy stays out.
#ifndef XZ_CONFIG_H
#define XZ_CONFIG_H

#include <stdbool.h>
#include <string.h>

#include <xz.h>

#include "decompress/arena.h"

// One call from buffer to buffer, with the output as the dictionary. LZMA2 and the checks "none"
// and CRC32 are always there.
#define XZ_DEC_SINGLE
#define XZ_DEC_ARM

#define kmalloc(size, flags) arena_alloc(size)
#define kfree(block) arena_release(block)
#define vmalloc(size) arena_alloc(size)
#define vfree(block) arena_release(block)

#define memeq(left, right, size) (memcmp(left, right, size) == 0)
#define memzero(memory, size) memset(memory, 0, size)
#define min(a, b) ((a) < (b) ? (a) : (b))
#define min_t(type, a, b) min((type)(a), (type)(b))

#define NOINLINE __attribute__((noinline))
#define noinline_for_stack NOINLINE
#undef __always_inline
#define __always_inline inline __attribute__((always_inline))

static inline uint32_t get_le32(const uint8_t* bytes)
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | ((uint32_t)bytes[3] << 24);
}

#endif
