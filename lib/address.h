// Physical addresses are 32-bit numbers, and memory is mapped one to one wherever the image runs.
#pragma once

#include <cstdint>

template <typename T = uint8_t>
T* pointer_at(uint32_t address)
{
    return reinterpret_cast<T*>(uintptr_t{address});
}

inline uint32_t address_of(const void* pointer)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// The alignment is a power of two. A result beyond the type's range wraps to 0.
template <typename T>
constexpr T align_up(T value, uint32_t alignment)
{
    return ((value - 1) | (alignment - 1)) + 1;
}

template <typename T>
constexpr T align_down(T value, uint32_t alignment)
{
    return value & ~T{alignment - 1};
}
