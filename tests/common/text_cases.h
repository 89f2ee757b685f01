// One table of text cases that both sides run (tests/win32 and tests/dos
// texts_test.cpp): upper case of a..z only, and decimal digits of 32- and
// 64-bit values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services.h"

namespace text_cases {

// The bytes first to last, in order.
inline std::string bytes_from(int first, int last)
{
    std::string bytes;
    for (int byte = first; byte <= last; ++byte) bytes.push_back(static_cast<char>(byte));
    return bytes;
}

struct UpperCase {
    std::string text;
    std::string upper;
};

inline const std::vector<UpperCase>& upper_cases()
{
    static const std::vector<UpperCase> cases = {
        {"abc-xyz", "ABC-XYZ"},
        {"`az{@AZ[ 09.bin", "`AZ{@AZ[ 09.BIN"},
        {"", ""},
        // Bytes from 128 to 255 stay as they are.
        // (Appended, not "a" + a temporary: that draws GCC 12's -Wrestrict at -O3.)
        {std::string("a").append(bytes_from(128, 255)).append("z"),
         std::string("A").append(bytes_from(128, 255)).append("Z")},
        // Every byte: only the 26 from 'a' to 'z' change.
        {bytes_from(0, 255), bytes_from(0, 0x60) + "ABCDEFGHIJKLMNOPQRSTUVWXYZ" + bytes_from(0x7B, 0xFF)},
    };
    return cases;
}

struct Decimal32 {
    std::uint32_t value;
    const char* digits;
};

struct Decimal64 {
    std::uint64_t value;
    const char* digits;
};

// Digits only: no sign, blank, grouping or leading zero.
inline constexpr Decimal32 decimal32_cases[] = {
    {0, "0"}, {7, "7"}, {10, "10"}, {4'294'967'295u, "4294967295"},
};

inline constexpr Decimal64 decimal64_cases[] = {
    {0, "0"},
    {10, "10"},
    {4'294'967'296u, "4294967296"},
    {9'999'999'999'999'999'999u, "9999999999999999999"},
    {10'000'000'000'000'000'000u, "10000000000000000000"},
    {18'446'744'073'709'551'615u, "18446744073709551615"},
};

inline std::string as_string(const Text& text) { return std::string(text.data(), text.length()); }

// Every row through the side's text services.
inline void check_upper_case()
{
    for (const UpperCase& c : upper_cases()) {
        EXPECT_EQ(as_string(platform::upper_case(Text(c.text.data(), c.text.size()))), c.upper) << c.text;
    }
}

inline void check_decimal_text()
{
    for (const Decimal32& c : decimal32_cases) EXPECT_EQ(as_string(platform::decimal_text(c.value)), c.digits);
    for (const Decimal64& c : decimal64_cases) EXPECT_EQ(as_string(platform::decimal_text(c.value)), c.digits);
}

}  // namespace text_cases
