// The number formatter: size texts such as 1'536 = $0600 ~ 1.5 KiB, built in
// fixed buffers on the stack and left in number_text for the driver.
#include "text/number_format.h"

#include <cstddef>
#include <cstdint>

Text number_text;
Text unit_letters;

namespace {

// The longest size text is 26 decimal characters, " = $", 20 hexadecimal
// characters, a blank and 11 of approximation: 62. Room to spare, and put()
// drops rather than overruns should that sum ever be wrong.
struct Line {
    char bytes[80];
    std::size_t length = 0;

    void put(char c)
    {
        if (length < sizeof bytes) bytes[length++] = c;
    }
    void put(const char* zero_terminated)
    {
        while (*zero_terminated != 0) put(*zero_terminated++);
    }
    void put(const Text& text)
    {
        for (std::size_t i = 0; i < text.length(); ++i) put(static_cast<char>(text.byte(i)));
    }
};

// The two digit forms of the size texts: grouped decimal with at least one
// digit; grouped hexadecimal in whole bytes.
constexpr std::uint8_t decimal_digits = 1;
constexpr std::uint8_t hexadecimal_digits = 0;

void store(const Line& line)
{
    // clear + append keeps number_text's storage, so repeated calls do not allocate.
    number_text.clear();
    number_text.append(line.bytes, line.length);
}

}  // namespace

void format_digits(std::uint64_t value, std::uint8_t flags)
{
    const bool decimal = (flags & digits_flags::decimal) != 0;
    const bool grouped = (flags & digits_flags::ungrouped) == 0;
    const unsigned least_digits = flags & digits_flags::fewest_digits;
    const std::uint8_t group = decimal ? 3 : 4;

    // Digits come out lowest first, so they are written backwards from the end.
    char reversed[48];
    std::size_t start = sizeof reversed;
    std::uint8_t n = 0;

    if (value == 0) {
        reversed[--start] = '0';
        n = 1;
    }
    while (value != 0) {
        unsigned d;
        if (decimal) {
            d = static_cast<unsigned>(value % 10);
            value /= 10;
        } else {
            d = static_cast<unsigned>(value & 15);
            value >>= 4;
        }
        if (grouped && n != 0 && n % group == 0) reversed[--start] = '\'';
        reversed[--start] = digit_character(d);
        ++n;
    }

    // Hexadecimal always shows whole bytes; the padding zeros get no apostrophes.
    unsigned zeros = (!decimal && (n & 1) != 0) ? 1 : 0;
    if (n < least_digits) zeros = least_digits - n;
    while (zeros-- != 0) reversed[--start] = '0';

    number_text.clear();
    number_text.append(reversed + start, sizeof reversed - start);
}

void format_binary_prefix(std::uint64_t value, std::uint8_t flags)
{
    if ((flags & prefix_flags::kibibytes) != 0) value <<= 10;

    std::uint8_t k = 0;
    // Part of a unit cut off, in 256ths; 1 stands for "some, too little to show".
    std::uint8_t f = 0;
    while (value >= 1024) {
        ++k;
        const unsigned remainder = static_cast<unsigned>(value & 1023);
        if (remainder == 0) {
            if (f != 0) f = 1;
        } else {
            f = static_cast<std::uint8_t>(remainder >> 2);
            if (f == 0) f = 1;
        }
        value >>= 10;
    }

    Line s;
    if (k == 0) {
        store(s);
        return;
    }

    unsigned whole = static_cast<unsigned>(value);  // 0 to 1023
    if (f == 0) {
        if ((flags & prefix_flags::marked) != 0) s.put("= ");
        format_digits(whole, decimal_digits);
        s.put(number_text);
    } else {
        if ((flags & prefix_flags::marked) != 0) s.put("~ ");
        if (whole >= 10) {
            // Half a unit rounds up, but never to a four-digit 1024.
            if (f >= 128 && whole < 1023) ++whole;
            format_digits(whole, decimal_digits);
            s.put(number_text);
        } else {
            // Below 10 the tenth is cut, not rounded, so 1.99 stays 1.9 and never reads 2.0.
            s.put(digit_character(whole));
            const unsigned tenth = (f < 244 ? f + 12u : f) / 26u;
            if (tenth != 0) {
                s.put('.');
                s.put(digit_character(tenth));
            }
        }
    }
    if ((flags & prefix_flags::unit_joined) == 0) s.put(' ');
    if (k - 1u < unit_letters.length()) s.put(static_cast<char>(unit_letters.byte(k - 1u)));
    s.put("iB");
    store(s);
}

void format_size(std::uint64_t value, std::uint8_t flags)
{
    Line s;
    if (value == 0 || flags == 0) {
        s.put('0');
        store(s);
        return;
    }
    constexpr std::uint8_t both_counts = size_flags::decimal | size_flags::hexadecimal;
    if ((flags & size_flags::decimal) != 0) {
        format_digits(value, decimal_digits);
        s.put(number_text);
    }
    if ((flags & both_counts) == both_counts) s.put(" = $");
    if ((flags & size_flags::hexadecimal) != 0) {
        format_digits(value, hexadecimal_digits);
        s.put(number_text);
    }
    if ((flags & size_flags::binary_prefix) != 0) {
        std::uint8_t b = 0;
        if ((flags & both_counts) != 0) {
            s.put(' ');
            b = prefix_flags::marked;
        }
        format_binary_prefix(value, b);
        s.put(number_text);
    }
    store(s);
}
