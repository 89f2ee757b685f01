// One table of switch values that both stand-ins' tests read (tests/dos and
// tests/win32 switches_test.cpp): the same text must mean the same number,
// and the same flag, to dosdigest's stand-in and to windigest's.
#pragma once

#include <cstdint>

namespace switch_cases {

struct Case {
    const char* text;
    bool is_number;      // false: the switch keeps its default
    std::int64_t value;  // when is_number
    bool flag_on;
};

inline constexpr Case cases[] = {
    {"", false, 0, false},
    {"0", true, 0, false},
    {"7", true, 7, true},
    {"-5", true, -5, true},
    {"010", true, 10, true},  // decimal, leading zero or not
    {"0x1F", true, 31, true},
    {"0X1f", true, 31, true},
    {"0x0", true, 0, false},
    {"12abc", false, 0, false},
    {"yes", false, 0, false},
    {"no", false, 0, false},
    {" 7", false, 0, false},
    {"7 ", false, 0, false},
    {"+7", false, 0, false},
    {"-", false, 0, false},
    {"0x", false, 0, false},
    {"0x1G", false, 0, false},
    {"9223372036854775807", true, INT64_MAX, true},
    {"9223372036854775808", false, 0, false},  // one past 64 bits
    {"-9223372036854775808", true, INT64_MIN, true},
    {"-9223372036854775809", false, 0, false},
    {"0x7FFFFFFFFFFFFFFF", true, INT64_MAX, true},
    {"0x8000000000000000", false, 0, false},
    {"99999999999999999999999", false, 0, false},
};

}  // namespace switch_cases
