#include "demo/semihosting.h"

#include "lib/address.h"
#include "uefi/core/formatter.h"

extern "C" void semihosting_call(uint32_t request, uint32_t argument);

constexpr uint32_t SYS_WRITE0 = 0x04;
constexpr uint32_t SYS_EXIT = 0x18;
constexpr uint32_t ADP_STOPPED_RUN_TIME_ERROR = 0x20023;
constexpr uint32_t ADP_STOPPED_APPLICATION_EXIT = 0x20026;

void print(const char* format, ...)
{
    char text[1100]; // room for a whole command line
    va_list arguments;
    va_start(arguments, format);
    format_to_buffer_va(text, sizeof(text), format, arguments);
    va_end(arguments);
    semihosting_call(SYS_WRITE0, address_of(text));
}

void exit_emulator(bool success)
{
    for (;;)
        semihosting_call(SYS_EXIT,
                         success ? ADP_STOPPED_APPLICATION_EXIT : ADP_STOPPED_RUN_TIME_ERROR);
}
