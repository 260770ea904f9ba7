// The decoder's memory: blocks are handed out upwards from arena_start, and the whole arena becomes
// free again when the last one is released. The decoder, which is C, includes this too.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// An 8-byte aligned block, or null.
void* arena_alloc(int32_t size);

// Only counts: the block is not looked at.
void arena_release(void* block);

#ifdef __cplusplus
}
#endif
