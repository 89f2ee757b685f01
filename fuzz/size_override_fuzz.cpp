// Fuzz target: parse_size_override against a model of its rules written another
// way: the examined digits are collected first, then valued with 128-bit arithmetic
// and judged by their count of significant digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "run/size_override.h"
#include "text/number_format.h"

namespace {

using u128 = unsigned __int128;
constexpr std::uint64_t max64 = ~std::uint64_t{0};

int model_digit(std::uint8_t c, bool hex)
{
    // The model's own folding, apart from the core's on purpose: it is the oracle.
    if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::uint64_t model(const std::uint8_t* data, std::size_t size, bool stop_at_invalid)
{
    const std::size_t window = size < 28 ? size : 28;
    bool hex = false, negative = false;
    int digits[28];
    std::size_t count = 0;
    for (std::size_t i = 0; i < window; ++i) {
        const std::uint8_t c = data[i];
        if (count == 0 && c == '$') { hex = true; continue; }
        if (count == 0 && c == '-') { negative = true; continue; }
        if (count == 0 && c == '#') continue;
        if (c == '\'') continue;
        const int d = model_digit(c, hex);
        if (d >= 0) digits[count++] = d;
        else if (stop_at_invalid) break;
    }

    // Leading zeros never count toward overflow.
    std::size_t first = 0;
    while (first < count && digits[first] == 0) ++first;
    const std::size_t significant = count - first;

    u128 value = 0;
    if (hex) {
        // 16 significant digits fit; a 17th saturates.
        if (significant > 16) {
            value = max64;
        } else {
            for (std::size_t i = first; i < count; ++i) value = value * 16 + static_cast<unsigned>(digits[i]);
        }
    } else if (significant <= 19) {
        for (std::size_t i = first; i < count; ++i) value = value * 10 + static_cast<unsigned>(digits[i]);
    } else {
        u128 twenty = 0;
        for (std::size_t i = first; i < first + 20; ++i) twenty = twenty * 10 + static_cast<unsigned>(digits[i]);
        if (twenty > max64) {
            value = max64;
        } else if (twenty >= u128{18446744073709551610u}) {
            value = twenty;  // the parse ends at such a 20th digit, whatever follows
        } else {
            value = significant > 20 ? u128{max64} : twenty;
        }
    }
    if (negative) value = ((u128{1} << 64) - value) & max64;
    return static_cast<std::uint64_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (bool stop_at_invalid : {false, true}) {
        number_text = Text(reinterpret_cast<const char*>(data), size);
        std::uint64_t parsed = 0x5A5A5A5A5A5A5A5Aull;
        parse_size_override(stop_at_invalid, parsed);
        if (parsed != model(data, size, stop_at_invalid)) std::abort();
    }
    return 0;
}
