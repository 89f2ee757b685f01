// Fuzz target: the number formatter's texts read back. Digits parse back to the
// value with apostrophes and padding where the rules put them; an approximation
// names the right unit, says "=" exactly when it is exact and stays within a
// tenth (below 10 units) or half a unit (from 10 on) of the value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "text/number_format.h"

namespace {

struct View {
    const char* p;
    std::size_t n;
};

void require(bool condition)
{
    if (!condition) std::abort();
}

View copy_of(const Text& text, char* buffer, std::size_t capacity)
{
    require(text.length() < capacity);
    std::memcpy(buffer, text.data(), text.length());
    return {buffer, text.length()};
}

int digit_of(char c, unsigned base)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

unsigned digit_count(std::uint64_t value, unsigned base)
{
    unsigned n = 1;
    while (value >= base) {
        value /= base;
        ++n;
    }
    return n;
}

// A text of format_digits: p zeros, then the value's digits grouped from the right.
void check_digits(View t, std::uint64_t value, std::uint8_t flags)
{
    const unsigned base = (flags & 3) != 0 ? 10 : 16;
    const unsigned group = base == 10 ? 3 : 4;
    const bool grouped = (flags & 8) == 0;
    const unsigned n = digit_count(value, base);
    unsigned pad = (base == 16 && n % 2 == 1) ? 1 : 0;
    if (n < (flags & 7u)) pad = (flags & 7u) - n;

    require(t.n >= pad);
    for (unsigned i = 0; i < pad; ++i) require(t.p[i] == '0');
    const char* body = t.p + pad;
    const std::size_t length = t.n - pad;
    const std::size_t apostrophes = grouped ? (n - 1) / group : 0;
    require(length == n + apostrophes);
    require(value == 0 || body[0] != '0');

    std::uint64_t back = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (body[i] == '\'') continue;
        const int d = digit_of(body[i], base);
        require(d >= 0);
        back = back * base + static_cast<unsigned>(d);
    }
    require(back == value);
    // Apostrophes: exactly at the places with a multiple of group digits to their right.
    unsigned to_the_right = 0;
    for (std::size_t i = length; i-- > 0;) {
        if (body[i] == '\'') {
            require(grouped && to_the_right != 0 && to_the_right % group == 0 && i != 0);
            require(body[i + 1] != '\'');
        } else {
            ++to_the_right;
        }
    }
}

const char units[] = "KMGTPE";

// A text of format_binary_prefix.
void check_binary_prefix(View t, std::uint64_t value, std::uint8_t flags)
{
    if ((flags & 4) != 0) value <<= 10;
    if (value < 1024) {
        require(t.n == 0);
        return;
    }
    unsigned k = 0;
    while (k < 6 && (value >> (10 * (k + 1))) != 0) ++k;  // largest k with 1024^k <= value
    const bool exact = (value & ((std::uint64_t{1} << (10 * k)) - 1)) == 0;

    std::size_t i = 0;
    if ((flags & 1) != 0) {
        require(t.n >= 2 && t.p[0] == (exact ? '=' : '~') && t.p[1] == ' ');
        i = 2;
    }
    // The number: digits with apostrophes, maybe a "." and one tenth digit.
    unsigned whole = 0, tenth = 0;
    bool has_tenth = false;
    std::size_t start = i;
    while (i < t.n && (digit_of(t.p[i], 10) >= 0 || t.p[i] == '\'')) {
        if (t.p[i] != '\'') whole = whole * 10 + static_cast<unsigned>(t.p[i] - '0');
        ++i;
    }
    require(i > start);
    View number{t.p + start, i - start};
    check_digits(number, whole, 1);
    if (i < t.n && t.p[i] == '.') {
        require(i + 1 < t.n);
        tenth = static_cast<unsigned>(digit_of(t.p[i + 1], 10));
        require(tenth >= 1 && tenth <= 9 && whole < 10 && !exact);
        has_tenth = true;
        i += 2;
    }
    if ((flags & 2) == 0) {
        require(i < t.n && t.p[i] == ' ');
        ++i;
    }
    require(t.n - i == 3 && t.p[i] == units[k - 1] && t.p[i + 1] == 'i' && t.p[i + 2] == 'B');

    // The value in units, exactly: a power-of-two division of a 64-bit integer.
    const long double r = static_cast<long double>(value) / static_cast<long double>(std::uint64_t{1} << (10 * k));
    const long double shown = whole + (has_tenth ? tenth / 10.0L : 0.0L);
    if (exact) {
        require(shown == r);
    } else if (r < 10) {
        require(whole == static_cast<unsigned>(r));  // never rounded up
        require(shown - r < 0.1L && r - shown < 0.1L);
    } else if (r >= 1023) {
        require(whole == 1023);
    } else {
        require(shown - r <= 0.5L && r - shown < 0.5L);
    }
}

void check_size(View t, std::uint64_t value, std::uint8_t flags)
{
    if (value == 0 || flags == 0) {
        require(t.n == 1 && t.p[0] == '0');
        return;
    }
    std::size_t i = 0;
    auto token = [&]() {
        std::size_t start = i;
        while (i < t.n && t.p[i] != ' ') ++i;
        return View{t.p + start, i - start};
    };
    if ((flags & 1) != 0) check_digits(token(), value, 1);
    if ((flags & 3) == 3) {
        require(t.n - i >= 4 && std::memcmp(t.p + i, " = $", 4) == 0);
        i += 4;
    }
    if ((flags & 2) != 0) check_digits(token(), value, 0);
    std::uint8_t b = 0;
    if ((flags & 4) != 0 && (flags & 3) != 0) {
        require(i < t.n && t.p[i] == ' ');
        ++i;
        b = 1;
    }
    View rest{t.p + i, t.n - i};
    if ((flags & 4) != 0) {
        check_binary_prefix(rest, value, b);
    } else {
        require(rest.n == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t bytes[9] = {};
    std::memcpy(bytes, data, size < 9 ? size : 9);
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    const std::uint8_t flags = bytes[8];

    unit_letters = units;
    char buffer[128];

    format_digits(value, flags);
    check_digits(copy_of(number_text, buffer, sizeof buffer), value, flags);
    format_binary_prefix(value, flags);
    check_binary_prefix(copy_of(number_text, buffer, sizeof buffer), value, flags);
    format_size(value, flags);
    check_size(copy_of(number_text, buffer, sizeof buffer), value, flags);
    return 0;
}
