// No access here is unaligned: ARMv4 has none, and later cores have none while the MMU is off.
#include "lib/memory.h"

namespace {

void copy_upwards(uint8_t* to, const uint8_t* from, size_t size)
{
    if (is_word_aligned(to) && is_word_aligned(from)) {
        for (; size >= sizeof(memory_word); size -= sizeof(memory_word)) {
            *reinterpret_cast<memory_word*>(to) = *reinterpret_cast<const memory_word*>(from);
            to += sizeof(memory_word);
            from += sizeof(memory_word);
        }
    }
    while (size--)
        *to++ = *from++;
}

} // namespace

void* memcpy(void* destination, const void* source, size_t size)
{
    copy_upwards(static_cast<uint8_t*>(destination), static_cast<const uint8_t*>(source), size);
    return destination;
}

void* memmove(void* destination, const void* source, size_t size)
{
    auto* to = static_cast<uint8_t*>(destination);
    auto* from = static_cast<const uint8_t*>(source);
    if (to <= from) {
        copy_upwards(to, from, size);
    } else {
        while (size--)
            to[size] = from[size];
    }
    return destination;
}

void* memset(void* destination, int value, size_t size)
{
    for (auto* to = static_cast<uint8_t*>(destination); size--;)
        *to++ = static_cast<uint8_t>(value);
    return destination;
}

int memcmp(const void* left, const void* right, size_t size)
{
    auto* a = static_cast<const uint8_t*>(left);
    auto* b = static_cast<const uint8_t*>(right);
    for (size_t i = 0; i < size; ++i) {
        if (a[i] != b[i])
            return a[i] - b[i];
    }
    return 0;
}

void* memchr(const void* memory, int value, size_t size)
{
    for (auto* byte = static_cast<const uint8_t*>(memory); size--; ++byte) {
        if (*byte == static_cast<uint8_t>(value))
            return const_cast<uint8_t*>(byte);
    }
    return nullptr;
}
