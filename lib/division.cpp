// The older cores have no divide instruction, so the compiler calls this routine by the name that
// the ARM run-time ABI gives it. Any other kind of division fails to link.
#include <cstdint>

#include "decompress/halt.h"

extern "C" uint32_t __aeabi_uidiv(uint32_t dividend, uint32_t divisor)
{
    if (divisor == 0)
        report_division_by_zero();

    uint32_t quotient = 0;
    for (int bit = 31; bit >= 0; --bit) {
        if (dividend >> bit >= divisor) {
            dividend -= divisor << bit;
            quotient |= 1u << bit;
        }
    }
    return quotient;
}
