// The user's wish for a graphics mode: what follows "video=efifb:".
#pragma once

#include <cstdint>

enum framebuffer_option_kind : uint32_t {
    FB_OPTION_KEEP,
    FB_OPTION_MODE,
    FB_OPTION_RESOLUTION,
    FB_OPTION_AUTO,
    FB_OPTION_LIST,
};

constexpr int32_t FB_FORMAT_ANY = -1;

struct framebuffer_wish {
    framebuffer_option_kind kind;
    uint32_t mode_or_width;
    uint32_t height;
    int32_t pixel_format; // a UEFI pixel format, or FB_FORMAT_ANY
    uint8_t depth;        // a bit span, or 0 for any
};

extern framebuffer_wish framebuffer_option;

// A comma-separated list of "mode=N", "WxH" with an optional "-rgb", "-bgr" or "-DEPTH", "auto"
// and "list". The last item wins; one that fits no form is skipped.
extern "C" void parse_framebuffer_option(const char* text);
