// The run time's 64-bit division against the compiler's own: edge cases in a
// table, then a sweep over operands of every width.
#include "runtime/dos/divide.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::uint64_t all_ones = ~std::uint64_t{0};

// The expected values come from the compiler's own / and %, so d must not be zero; that case has a
// test of its own.
void expect_divides(std::uint64_t n, std::uint64_t d)
{
    // Starts at a value that 0 / 1, for one, must replace with 0, so a remainder left unwritten
    // shows up.
    std::uint64_t remainder = 12345;
    std::uint64_t quotient = runtime::divide_u64(n, d, remainder);
    EXPECT_EQ(quotient, n / d) << n << " / " << d;
    EXPECT_EQ(remainder, n % d) << n << " % " << d;
}

TEST(DivideU64, EdgeCases)
{
    // Pairs of dividend and divisor, none with a zero divisor. 0x100000000 / 0xFFFFFFFF, for
    // example, gives 1 remainder 1, with a dividend just past 32 bits.
    const std::uint64_t rows[][2] = {
        {0, 1},
        {1, 1},
        {1, 2},
        {all_ones, 1},
        {all_ones, 2},
        {all_ones, all_ones},
        {all_ones - 1, all_ones},
        {all_ones, 0x8000000000000000u},
        {0x8000000000000000u, 0x8000000000000001u},
        {0x8000000000000000u, 3},
        {0xFFFFFFFFu, 0xFFFFFFFFu},
        {0x100000000u, 0xFFFFFFFFu},
        {0x123456789ABCDEFu, 0x100000001u},
        {(std::uint64_t{1} << 37) * 91, 5120},      // the throughput line at the size limit
        {0xFFFFFFFFFFE7FF80u * 5 + 45, 91},         // seconds after midnight's wrap
        {10000000000000000000u, 10},
    };
    for (const auto& row : rows) expect_divides(row[0], row[1]);
}

TEST(DivideU64, ZeroDivisorGivesAllOnesAndTheDividend)
{
    for (std::uint64_t n : {std::uint64_t{0}, std::uint64_t{7}, all_ones}) {
        std::uint64_t remainder = 0;
        EXPECT_EQ(runtime::divide_u64(n, 0, remainder), all_ones);
        EXPECT_EQ(remainder, n);
    }
}

TEST(DivideU64, OperandsOfEveryWidth)
{
    // A fixed seed repeats the same operands in each run. It must not be zero, as the shifts and
    // xors below would then yield only zeros.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int n_bits = 1; n_bits <= 64; ++n_bits) {
        for (int d_bits = 1; d_bits <= 64; ++d_bits) {
            // Keeps the top n_bits bits, so n is below 2^n_bits; the shift runs from 63 down to 0,
            // never the undefined 64.
            std::uint64_t n = next() >> (64 - n_bits);
            std::uint64_t d = next() >> (64 - d_bits);
            // A width of 1 leaves just 0 or 1, so zeros do come up here.
            if (d == 0) d = 1;
            expect_divides(n, d);
        }
    }
}

}  // namespace
