// The CRC-32 that XZ Embedded declares and leaves to its host. Its table is computed at run time,
// which keeps 1 KiB out of the file.
#include <bit>

#include <xz.h>

#include "image/global_offset_table.h"
#include "lib/memory.h"

namespace {

constexpr uint32_t REFLECTED_POLYNOMIAL = 0xEDB88320;

[[gnu::always_inline]] inline uint32_t shift_byte_out(const uint32_t* table, uint32_t crc)
{
    return table[crc & 0xFF] ^ (crc >> 8);
}

} // namespace

void xz_crc32_init()
{
    uint32_t* table = global_offset_table.crc32_lookup_table;
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? REFLECTED_POLYNOMIAL ^ (crc >> 1) : crc >> 1;
        table[byte] = crc;
    }
}

// The whole kernel passes through here. Loading it a word at a time halves the cost.
uint32_t xz_crc32(const uint8_t* data, size_t size, uint32_t crc)
{
    static_assert(std::endian::native == std::endian::little);
    const uint32_t* table = global_offset_table.crc32_lookup_table;
    const uint8_t* end = data + size;
    crc = ~crc;

    while (data != end && !is_word_aligned(data))
        crc = shift_byte_out(table, crc ^ *data++);

    const uint8_t* words_end = end - static_cast<size_t>(end - data) % sizeof(memory_word);
    for (; data != words_end; data += sizeof(memory_word)) {
        crc ^= *reinterpret_cast<const memory_word*>(data);
        crc = shift_byte_out(table, shift_byte_out(table, crc));
        crc = shift_byte_out(table, shift_byte_out(table, crc));
    }

    while (data != end)
        crc = shift_byte_out(table, crc ^ *data++);
    return ~crc;
}
