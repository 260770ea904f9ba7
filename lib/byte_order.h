// Numbers of a fixed byte order, at any alignment.
#pragma once

#include <cstdint>

extern "C" {

inline uint16_t load_le16(const void* address)
{
    auto* bytes = static_cast<const uint8_t*>(address);
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline uint32_t load_le32(const void* address)
{
    auto* bytes = static_cast<const uint8_t*>(address);
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (uint32_t{bytes[3]} << 24);
}

inline uint32_t load_be32(const void* address)
{
    auto* bytes = static_cast<const uint8_t*>(address);
    return (uint32_t{bytes[0]} << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
}
}
