// Text services of the DOS build: upper case for a..z only, decimal digits
// made here (there is no C library to ask), and the size hint that only
// dosdigest prints.
#include "platform/services.h"

namespace platform {
namespace {

// Powers of ten from 10^19 down: digits by subtraction need no 64-bit
// division, which i386 has only as a library helper.
constexpr std::uint64_t powers_of_ten[20] = {
    10000000000000000000u, 1000000000000000000u, 100000000000000000u, 10000000000000000u,
    1000000000000000u,     100000000000000u,     10000000000000u,     1000000000000u,
    100000000000u,         10000000000u,         1000000000u,         100000000u,
    10000000u,             1000000u,             100000u,             10000u,
    1000u,                 100u,                 10u,                 1u,
};

}  // namespace

Text upper_case(const Text& text)
{
    Text result(text);
    for (std::size_t i = 0; i < result.length(); ++i) result.set_byte(i, ascii_upper(result.byte(i)));
    return result;
}

Text decimal_text(std::uint64_t value)
{
    char digits[20];
    std::size_t length = 0;
    for (std::uint64_t power : powers_of_ten) {
        char digit = '0';
        while (value >= power) {
            value -= power;
            ++digit;
        }
        if (digit != '0' || length != 0 || power == 1) digits[length++] = digit;
    }
    return Text(digits, length);
}

Text decimal_text(std::uint32_t value)
{
    return decimal_text(std::uint64_t{value});
}

bool shows_size_hint()
{
    return true;
}

}  // namespace platform
