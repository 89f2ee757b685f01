// Shift-and-subtract division, one quotient bit per step from the divisor's
// highest useful position. Uses no 64-bit division itself, so the helpers that
// call it cannot end up calling themselves.
#include "runtime/dos/divide.h"

namespace runtime {

std::uint64_t divide_u64(std::uint64_t dividend, std::uint64_t divisor, std::uint64_t& remainder)
{
    if (divisor == 0) {
        remainder = dividend;
        return ~std::uint64_t{0};
    }
    if (divisor > dividend) {
        remainder = dividend;
        return 0;
    }
    // Line the divisor's top bit up with the dividend's.
    int shift = 0;
    while ((divisor << shift) <= (dividend >> 1) && ((divisor << shift) >> 63) == 0) ++shift;
    std::uint64_t quotient = 0;
    std::uint64_t rest = dividend;
    for (int bit = shift; bit >= 0; --bit) {
        std::uint64_t part = divisor << bit;
        quotient <<= 1;
        if (rest >= part) {
            rest -= part;
            quotient |= 1;
        }
    }
    remainder = rest;
    return quotient;
}

}  // namespace runtime
