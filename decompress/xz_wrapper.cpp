#include "decompress/xz_wrapper.h"

#include <xz.h>

namespace {

constexpr uint32_t NO_OUTPUT_LIMIT = 0xFFFFFFFF;

xz_ret decode(const uint8_t* input, uint32_t input_size, uint8_t* output)
{
    xz_crc32_init();
    xz_dec* decoder = xz_dec_init(XZ_SINGLE, 0);
    if (decoder == nullptr)
        return XZ_MEM_ERROR;

    xz_buf buffer = {
        .in = input,
        .in_pos = 0,
        .in_size = input_size,
        .out = output,
        .out_pos = 0,
        .out_size = NO_OUTPUT_LIMIT,
    };
    xz_ret result = xz_dec_run(decoder, &buffer);
    xz_dec_end(decoder);
    return result;
}

const char* failure_message(xz_ret result)
{
    switch (result) {
    case XZ_MEM_ERROR:
        return "XZ decompressor ran out of memory";
    case XZ_FORMAT_ERROR:
        return "Input is not in the XZ format (wrong magic bytes)";
    case XZ_OPTIONS_ERROR:
        return "Input was encoded with settings that are not supported by this XZ decoder";
    case XZ_DATA_ERROR:
    case XZ_BUF_ERROR:
        return "XZ-compressed data is corrupt";
    case XZ_OK:
    case XZ_UNSUPPORTED_CHECK:
    case XZ_MEMLIMIT_ERROR:
    default: // none of these can come of a single call that checks only CRC32
        return "Bug in the XZ decompressor";
    }
}

} // namespace

int unpack_xz_buffer(const uint8_t* input, uint32_t input_size, uint8_t* output,
                     report_callback report)
{
    xz_ret result = decode(input, input_size, output);
    if (result == XZ_STREAM_END)
        return 0;
    report(failure_message(result));
    return -1;
}
