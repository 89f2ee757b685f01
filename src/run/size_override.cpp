// Size overrides from the command line: #1'000'000 or $F4240, read from number_text.
// Saturates instead of wrapping, so no text can sneak in a small size by overflow.
#include "run/size_override.h"

#include <cstddef>
#include <cstdint>

#include "text/number_format.h"

namespace {

constexpr std::size_t examined_characters = 28;
constexpr std::uint64_t saturated = ~std::uint64_t{0};
// A hexadecimal value this large has 16 significant digits: one more overflows.
constexpr std::uint64_t hex_limit = std::uint64_t{1} << 60;
// 2^64 div 10 rounded up: value × 10 overflows from here on.
constexpr std::uint64_t decimal_limit = 0x199999999999999Aull;
// 2^64 div 10: value × 10 + d still fits for d up to 5.
constexpr std::uint64_t decimal_edge = 0x1999999999999999ull;

int digit_value(unsigned c, bool hex)
{
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (hex && c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

}  // namespace

void parse_size_override(bool stop_at_invalid, std::uint64_t& output)
{
    std::uint64_t value = 0;
    bool hex = false;
    bool negative = false;
    bool digit_seen = false;

    std::size_t count = number_text.length();
    if (count > examined_characters) count = examined_characters;

    for (std::size_t i = 0; i < count; ++i) {
        unsigned c = number_text.byte(i);
        if (!digit_seen && (c == '#' || c == '$' || c == '-')) {
            if (c == '$') hex = true;
            if (c == '-') negative = true;
            continue;
        }
        if (c == '\'') continue;
        // Every byte above 96 drops by 32, not only a to z; of them only
        // a to f come out as digits (A to F), the rest stay invalid.
        if (c > 96) c -= 32;

        const int d = digit_value(c, hex);
        if (d < 0) {
            if (stop_at_invalid) break;
            continue;
        }
        digit_seen = true;
        const auto digit = static_cast<std::uint64_t>(d);
        if (hex) {
            if (value >= hex_limit) {
                value = saturated;
                break;
            }
            value = value * 16 + digit;
        } else {
            if (value >= decimal_limit) {
                value = saturated;
                break;
            }
            if (value == decimal_edge) {
                value = digit <= 5 ? decimal_edge * 10 + digit : saturated;
                break;
            }
            value = value * 10 + digit;
        }
    }

    if (negative) value = 0 - value;
    output = value;
}
