// Size-override texts and the counts they parse to, with invalid characters
// skipped (as the driver parses) and with the scan stopping at them.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "run/size_override.h"
#include "text/number_format.h"

namespace {

// Drives parse_size_override with tables of texts and compares each result with exact 64-bit
// counts. The text reaches the parser through the shared number_text, not as an argument, so a
// helper sets that global before each call and hands back the output. Every row is parsed twice,
// once skipping invalid characters and once stopping at them, and carries an expected count for
// both. Negative results are written as wrapped unsigned values counted down from max64.
constexpr std::uint64_t max64 = ~std::uint64_t{0};

// The two counts differ when something that matters follows an invalid character: "#12X3" gives
// 123 or 12, while "$1G" gives 1 either way.
struct Case {
    // A std::string and not a char pointer, so that a row can hold a zero byte and the long texts
    // can be built at run time.
    std::string text;
    std::uint64_t skipping;  // stop_at_invalid false
    std::uint64_t stopping;  // stop_at_invalid true
};

std::uint64_t parsed(const std::string& text, bool stop_at_invalid)
{
    // The explicit size keeps a zero byte inside the text from ending it early.
    number_text = Text(text.data(), text.size());
    std::uint64_t output = 0xDEADBEEFDEADBEEFull;  // must always be overwritten
    parse_size_override(stop_at_invalid, output);
    return output;
}

// A failed expectation does not end the loop, so one run reports every wrong row, with its text
// and mode.
void check(const Case* cases, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(parsed(c.text, false), c.skipping) << "\"" << c.text << "\" skipping invalid";
        EXPECT_EQ(parsed(c.text, true), c.stopping) << "\"" << c.text << "\" stopping at invalid";
    }
}

std::string repeated(char c, std::size_t count)
{
    // Parentheses matter: braces would select the initializer-list constructor and fail to compile
    // on narrowing count to char.
    return std::string(count, c);
}

// The pieces one after another, appended to one string: "#" + a temporary
// string draws GCC 12's -Wrestrict at -O3, where nothing overlaps.
std::string joined(std::initializer_list<std::string_view> pieces)
{
    std::string text;
    // The pieces may view temporaries of the calling expression, so their characters are copied
    // here, before those strings are destroyed.
    for (std::string_view piece : pieces) text.append(piece);
    return text;
}

TEST(SizeOverride, DecimalHexadecimalSeparatorsAndPrefixes)
{
    const Case cases[] = {
        {"#1000", 1000, 1000},
        {"$FF", 255, 255},
        {"$ff", 255, 255},
        {"$abcdef", 0xABCDEF, 0xABCDEF},
        {"#1'000'000", 1000000, 1000000},
        {"$1'0000'0000", 4294967296u, 4294967296u},
        {"''#'1''2'", 12, 12},
        {"#$10", 16, 16},
        {"$#10", 16, 16},
        {"#$#10", 16, 16},
        {"#137438953472", 137438953472u, 137438953472u},
        {"$2000000000", 137438953472u, 137438953472u},
        // Without a prefix the text is decimal; the driver only passes texts with one.
        {"42", 42, 42},
    };
    check(cases, std::size(cases));
}

TEST(SizeOverride, InvalidCharactersAreSkippedOrEndTheScan)
{
    // Literals are split after an escape so that the next digit is not read as part of it. The
    // characters : to @ lie between 9 and A in ASCII, where a careless range check would take them
    // for hexadecimal digits. In "X$10" the prefix still counts after a skipped X, giving 16, but
    // stopping at X leaves 0.
    const Case cases[] = {
        {"#12X3", 123, 12},
        {"#1.5", 15, 1},
        {"#1,5", 15, 1},
        {"#1e3", 13, 1},
        {"#AB12", 12, 0},
        {"$1G", 1, 1},
        {"$ABCDEFG", 0xABCDEF, 0xABCDEF},
        {"$ABCGDEF", 0xABCDEF, 0xABC},
        {"$:;<=>?@", 0, 0},
        {"$9:;<=>?@A", 0x9A, 9},
        {"X$10", 16, 0},
        {std::string("#1\0" "2", 4), 12, 1},
        // Folding moves codes above z down by 32, but never onto a digit.
        {"$\xC1" "1", 1, 0},
        {"#\x90\xD1" "7", 7, 0},
        {"$\xE1\xE6" "2", 2, 0},
        // Once a digit is taken, the prefix characters are ordinary characters.
        {"#1-2", 12, 1},
        {"#5-", 5, 5},
        {"#1#2", 12, 1},
        {"$1$2", 0x12, 1},
        {"$1#2", 0x12, 1},
    };
    check(cases, std::size(cases));
}

TEST(SizeOverride, NegationAndTextsWithoutDigits)
{
    // A minus sign counts before or after the prefix, and a second one does not cancel the first:
    // "--#5" is still 2^64 - 5, that is max64 - 4. Negating zero, or a text without digits, stays
    // 0.
    const Case cases[] = {
        {"-#5", max64 - 4, max64 - 4},
        {"--#5", max64 - 4, max64 - 4},
        {"#-5", max64 - 4, max64 - 4},
        {"$-1", max64, max64},
        {"-$1", max64, max64},
        {"-#0", 0, 0},
        {"-#X5", max64 - 4, 0},
        {"#", 0, 0},
        {"$", 0, 0},
        {"#0", 0, 0},
        {"#X", 0, 0},
        {"$G", 0, 0},
        {"-", 0, 0},
        {"", 0, 0},
        {"''''", 0, 0},
    };
    check(cases, std::size(cases));
}

TEST(SizeOverride, SaturationInsteadOfOverflow)
{
    // Saturation comes before negation: "-$1" with 16 zeros is capped at max64, whose negation is
    // 1. Leading zeros do not count towards overflow but do use up characters: "#", 8 zeros and 20
    // digits make 29, so the final 5 is lost and 1844674407370955161 remains.
    const Case cases[] = {
        {"#18446744073709551615", max64, max64},
        {"#18446744073709551616", max64, max64},
        {"#18446744073709551619", max64, max64},
        {"#18446744073709551610", max64 - 5, max64 - 5},
        {"#18446744073709551614999", max64 - 1, max64 - 1},
        // After the 20th digit the scan is over, whatever follows.
        {"#184467440737095516100", max64 - 5, max64 - 5},
        {"#1844674407370955161X5", max64, 1844674407370955161u},
        {"#18446744073709551609", 18446744073709551609u, 18446744073709551609u},
        {"#18446744073709551620", max64, max64},
        {"#99999999999999999999", max64, max64},
        {"#0000000018446744073709551615", 1844674407370955161u, 1844674407370955161u},
        {joined({"#", repeated('1', 19)}), 1111111111111111111u, 1111111111111111111u},
        {joined({"#", repeated('1', 20)}), 11111111111111111111u, 11111111111111111111u},
        {joined({"#", repeated('1', 25)}), max64, max64},
        {joined({"-#", repeated('9', 20)}), 1, 1},
        {joined({"$", repeated('F', 15), "0"}), 0xFFFFFFFFFFFFFFF0u, 0xFFFFFFFFFFFFFFF0u},
        {joined({"$", repeated('F', 16)}), max64, max64},
        {joined({"$1", repeated('0', 15)}), std::uint64_t{1} << 60, std::uint64_t{1} << 60},
        {joined({"$1", repeated('0', 16)}), max64, max64},
        {joined({"-$1", repeated('0', 16)}), 1, 1},
        {joined({"$0", repeated('F', 16)}), max64, max64},
        {joined({"$", repeated('0', 24), "1"}), 1, 1},
    };
    check(cases, std::size(cases));
}

TEST(SizeOverride, OnlyTheFirst28CharactersCount)
{
    // Prefixes, signs, apostrophes and skipped characters all use up the 28. "#" with 25
    // apostrophes and "12" just fits; one more apostrophe pushes out the 2 and leaves 1.
    const Case cases[] = {
        {joined({"#", repeated('0', 26), "7"}), 7, 7},
        {joined({"#", repeated('0', 27), "7"}), 0, 0},
        {joined({"#", repeated('\'', 25), "12"}), 12, 12},
        {joined({"#", repeated('\'', 26), "12"}), 1, 1},
        {joined({"#", repeated('X', 26), "9"}), 9, 0},
        {joined({"#", repeated('0', 26), "5", repeated('9', 300)}), 5, 5},
        {joined({repeated('-', 27), "#", repeated('1', 300)}), 0, 0},
        {joined({repeated('-', 27), "1", repeated('1', 300)}), max64, max64},
    };
    check(cases, std::size(cases));
}

}  // namespace
