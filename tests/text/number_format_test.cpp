// Tables of the number formatter's texts: digits, binary-prefix approximations
// and whole size texts. Each call starts from a stale number_text, so a result
// that appends instead of replacing shows up.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/number_format.h"

namespace {

struct Case {
    std::uint64_t value;
    std::uint8_t flags;
    const char* expected;
};

std::string shown(const Text& text)
{
    return std::string(text.data(), text.length());
}

class NumberFormat : public ::testing::Test {
protected:
    void SetUp() override { unit_letters = "KMGTPE"; }
    void TearDown() override { unit_letters = Text(); }

    template <typename Operation>
    void check(const Case* cases, std::size_t count, Operation operation, const char* name)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const Case& c = cases[i];
            number_text = "stale text";
            operation(c.value, c.flags);
            EXPECT_EQ(shown(number_text), c.expected)
                << name << "(" << c.value << ", " << int{c.flags} << ")";
        }
    }
};

constexpr std::uint64_t max64 = ~std::uint64_t{0};

TEST_F(NumberFormat, DigitsDecimalAndHexadecimalWithGroupsAndPadding)
{
    static const Case cases[] = {
        {0, 1, "0"},
        {7, 1, "7"},
        {1000, 1, "1'000"},
        {1234567, 1, "1'234'567"},
        {1234567, 9, "1234567"},
        {12, 5, "00012"},
        {1234, 7, "0001'234"},
        {0, 0, "00"},
        {15, 0, "0F"},
        {255, 0, "FF"},
        {4095, 0, "0FFF"},
        {74565, 0, "01'2345"},
        {65536, 0, "01'0000"},
        {4294967295u, 0, "FFFF'FFFF"},
        {18, 4, "0012"},
        {291, 4, "0123"},
        // Bit 1 alone also selects decimal, and its least digit count is 2.
        {1000, 2, "1'000"},
        {5, 2, "05"},
        // Padding is counted in digits, and zero itself is a digit.
        {0, 7, "0000000"},
        {1, 4, "0001"},
        {1234567, 7, "1'234'567"},
        {12345678, 15, "12345678"},
        // Ungrouped hexadecimal keeps its odd-digit zero.
        {74565, 8, "012345"},
        {4294967295u, 8, "FFFFFFFF"},
        {0xABCDEF, 0, "AB'CDEF"},
        {max64, 1, "18'446'744'073'709'551'615"},
        {max64, 9, "18446744073709551615"},
        {max64, 0, "FFFF'FFFF'FFFF'FFFF"},
        {0x123456789ABCDEFull, 0, "0123'4567'89AB'CDEF"},
        {0x10000000000ull, 0, "0100'0000'0000"},
    };
    check(cases, std::size(cases), format_digits, "format_digits");
}

TEST_F(NumberFormat, BinaryPrefixApproximations)
{
    static const Case cases[] = {
        {1023, 1, ""},
        {1024, 1, "= 1 KiB"},
        {1025, 1, "~ 1 KiB"},
        {1536, 1, "~ 1.5 KiB"},
        {2047, 1, "~ 1.9 KiB"},
        {10239, 1, "~ 9.9 KiB"},
        {10751, 1, "~ 10 KiB"},
        {10752, 1, "~ 11 KiB"},
        {1048575, 1, "~ 1'023 KiB"},
        {1536, 0, "1.5 KiB"},
        {1536, 2, "1.5KiB"},
        {1536, 4, "1.5 MiB"},
        {1, 4, "1 KiB"},
        // Every unit letter, exact and not.
        {std::uint64_t{1} << 20, 1, "= 1 MiB"},
        {std::uint64_t{1} << 30, 1, "= 1 GiB"},
        {std::uint64_t{1} << 40, 1, "= 1 TiB"},
        {std::uint64_t{1} << 50, 1, "= 1 PiB"},
        {std::uint64_t{1} << 60, 1, "= 1 EiB"},
        {(std::uint64_t{1} << 60) + 1, 1, "~ 1 EiB"},
        {max64, 1, "~ 16 EiB"},
        {max64, 3, "~ 16EiB"},
        // 1000 and more units keep their apostrophe, exact or not.
        {1024000, 1, "= 1'000 KiB"},
        {1024000, 0, "1'000 KiB"},
        {1048064, 1, "~ 1'023 KiB"},
        {1047040, 1, "~ 1'023 KiB"},
        {1046528, 1, "= 1'022 KiB"},
        {1046527, 1, "~ 1'022 KiB"},
        // Counting KiB: the shift wraps modulo 2^64.
        {std::uint64_t{1} << 54, 5, ""},
        {(std::uint64_t{1} << 54) - 1, 5, "~ 16 EiB"},
        {(std::uint64_t{1} << 53) + 1, 5, "~ 8 EiB"},
        {1023, 5, "= 1'023 KiB"},
        {1024, 5, "= 1 MiB"},
        {0, 5, ""},
        {0, 1, ""},
    };
    check(cases, std::size(cases), format_binary_prefix, "format_binary_prefix");
}

// f is the cut-off part of the last unit in 256ths, (value mod 1024) div 4, so
// 1 KiB + 4f and 1 KiB + 4f + 3 share f. Each row is one range of f with its tenth.
TEST_F(NumberFormat, TenthsOfSmallWholeNumbersAtTheEdgesOfEachRange)
{
    struct Range {
        unsigned low, high;
        char tenth;  // 0: no "." part
    };
    static const Range ranges[] = {
        {1, 13, 0},      {14, 39, '1'},   {40, 65, '2'},   {66, 91, '3'},   {92, 117, '4'},
        {118, 143, '5'}, {144, 169, '6'}, {170, 195, '7'}, {196, 221, '8'}, {222, 255, '9'},
    };
    for (const Range& range : ranges) {
        for (unsigned f : {range.low, range.high}) {
            for (unsigned low_bits : {0u, 3u}) {
                const std::uint64_t value = 1024 + 4 * f + low_bits;
                std::string expected = "~ 1";
                if (range.tenth != 0) expected += std::string(".") + range.tenth;
                expected += " KiB";
                number_text = "stale text";
                format_binary_prefix(value, 1);
                EXPECT_EQ(shown(number_text), expected) << "f = " << f << ", value " << value;
            }
        }
    }
    // A remainder of 1 to 3 is still inexact: f = 1, no tenth.
    for (std::uint64_t value : {1025u, 1026u, 1027u}) {
        format_binary_prefix(value, 1);
        EXPECT_EQ(shown(number_text), "~ 1 KiB") << value;
    }
    // The tenth never carries into the whole number, even at 9.
    format_binary_prefix(9 * 1024 + 1023, 1);
    EXPECT_EQ(shown(number_text), "~ 9.9 KiB");
    // Ten and more units round at half a unit: f 127 stays, f 128 goes up.
    format_binary_prefix(10 * 1024 + 4 * 127 + 3, 1);
    EXPECT_EQ(shown(number_text), "~ 10 KiB");
    format_binary_prefix(10 * 1024 + 4 * 128, 1);
    EXPECT_EQ(shown(number_text), "~ 11 KiB");
}

TEST_F(NumberFormat, SizeOf1536UnderEachFlagSet)
{
    static const Case cases[] = {
        {1536, 1, "1'536"},
        {1536, 2, "0600"},
        {1536, 3, "1'536 = $0600"},
        {1536, 4, "1.5 KiB"},
        {1536, 5, "1'536 ~ 1.5 KiB"},
        {1536, 6, "0600 ~ 1.5 KiB"},
        {1536, 7, "1'536 = $0600 ~ 1.5 KiB"},
        {1536, 8, ""},
        {1536, 0, "0"},
        // Bits above 2 do not disturb the three forms.
        {1536, 15, "1'536 = $0600 ~ 1.5 KiB"},
        {1536, 0xF8, ""},
        // Without a number in front, the approximation has no "~ ".
        {1024, 4, "1 KiB"},
        {999, 4, ""},
        {999, 6, "03E7 "},
        {0, 4, "0"},
        {0, 2, "0"},
    };
    check(cases, std::size(cases), format_size, "format_size");
}

// The size texts that the driver prints: flags 7.
TEST_F(NumberFormat, SizeTextsOfTheDriver)
{
    static const Case cases[] = {
        {0, 7, "0"},
        {1, 7, "1 = $01 "},
        {15, 7, "15 = $0F "},
        {255, 7, "255 = $FF "},
        {256, 7, "256 = $0100 "},
        {999, 7, "999 = $03E7 "},
        {1000, 7, "1'000 = $03E8 "},
        {1023, 7, "1'023 = $03FF "},
        {1024, 7, "1'024 = $0400 = 1 KiB"},
        {1025, 7, "1'025 = $0401 ~ 1 KiB"},
        {1126, 7, "1'126 = $0466 ~ 1.1 KiB"},
        {1536, 7, "1'536 = $0600 ~ 1.5 KiB"},
        {2047, 7, "2'047 = $07FF ~ 1.9 KiB"},
        {10239, 7, "10'239 = $27FF ~ 9.9 KiB"},
        {10240, 7, "10'240 = $2800 = 10 KiB"},
        {10751, 7, "10'751 = $29FF ~ 10 KiB"},
        {10752, 7, "10'752 = $2A00 ~ 11 KiB"},
        {65535, 7, "65'535 = $FFFF ~ 64 KiB"},
        {65536, 7, "65'536 = $01'0000 = 64 KiB"},
        {1024000, 7, "1'024'000 = $0F'A000 = 1'000 KiB"},
        {1047040, 7, "1'047'040 = $0F'FA00 ~ 1'023 KiB"},
        {1048064, 7, "1'048'064 = $0F'FE00 ~ 1'023 KiB"},
        {1048575, 7, "1'048'575 = $0F'FFFF ~ 1'023 KiB"},
        {1048576, 7, "1'048'576 = $10'0000 = 1 MiB"},
        {1048577, 7, "1'048'577 = $10'0001 ~ 1 MiB"},
        {1049088, 7, "1'049'088 = $10'0200 ~ 1 MiB"},
        {1572864, 7, "1'572'864 = $18'0000 ~ 1.5 MiB"},
        {10486360, 7, "10'486'360 = $A0'0258 ~ 10 MiB"},
        {123456789, 7, "123'456'789 = $075B'CD15 ~ 118 MiB"},
        {1073741824, 7, "1'073'741'824 = $4000'0000 = 1 GiB"},
        {4294967295u, 7, "4'294'967'295 = $FFFF'FFFF ~ 3.9 GiB"},
        {4294967296u, 7, "4'294'967'296 = $01'0000'0000 = 4 GiB"},
        {5369425920u, 7, "5'369'425'920 = $01'400A'F000 ~ 5 GiB"},
        {137438953472u, 7, "137'438'953'472 = $20'0000'0000 = 128 GiB"},
        {max64, 7, "18'446'744'073'709'551'615 = $FFFF'FFFF'FFFF'FFFF ~ 16 EiB"},
    };
    check(cases, std::size(cases), format_size, "format_size");
}

}  // namespace
