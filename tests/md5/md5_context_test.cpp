// The engine's inner workings: padding built by hand through md5_transform,
// the 64-bit bit count, the wipe at the end, and the little-endian writer.
#include <gtest/gtest.h>

#include <cstring>

#include "md5/md5_internal.h"
#include "md5_test_support.h"

namespace {

// RFC 1321 section 3 by hand: 0x80, zeros up to 56 mod 64, the bit length.
Bytes padded(const Bytes& message)
{
    Bytes out = message;
    out.push_back(0x80);
    while (out.size() % 64 != 56) out.push_back(0);
    // The length is widened to 64 bits before it is multiplied, so the bit count cannot overflow a
    // narrower size_t.
    const std::uint64_t bits = std::uint64_t{message.size()} * 8;
    // The count goes out least significant byte first, as MD5 wants it: 56 bytes are 448 bits,
    // 0x1C0, and end the message as C0 01 and six zeros.
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return out;
}

struct PadCase {
    std::size_t length;
    std::size_t final_blocks;  // blocks of the padded message
};

// 55 takes one pad byte and still fits one block; 56 needs a second block.
const PadCase pad_cases[] = {{0, 1}, {1, 1}, {55, 1}, {56, 2}, {63, 2}, {64, 2}, {65, 2}, {119, 2}, {120, 3}, {128, 3}};

TEST(Md5Padding, FinalMatchesTheMessagePaddedByHand)
{
    for (const PadCase& pad_case : pad_cases) {
        const Bytes message = pattern_bytes(pad_case.length);
        const Bytes blocks = padded(message);
        // Checks the padding by itself before any hashing. 119 bytes and the 0x80 make 120,
        // already 56 mod 64, so with 8 length bytes they fill 128, two blocks; 120 bytes must pad
        // on to 184 and need three.
        ASSERT_EQ(blocks.size(), 64 * pad_case.final_blocks) << "length " << pad_case.length;

        // The starting words are written out here instead of coming from md5_init, so this digest
        // rests on md5_transform and md5_encode alone.
        std::uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
        for (std::size_t at = 0; at < blocks.size(); at += 64) md5_transform(state, blocks.data() + at);
        Md5Digest by_hand{};
        md5_encode(by_hand.bytes, state, 16);

        EXPECT_EQ(md5_hex(message), plain_hex(by_hand)) << "length " << pad_case.length;
    }
}

TEST(Md5Transform, BlockRunEqualsOneBlockAtATime)
{
    const Bytes blocks = pattern_bytes(5 * 64);
    // A count of 0 is included: a run of no blocks must leave the state as it was.
    for (std::uint32_t count = 0; count <= 5; ++count) {
        std::uint32_t one_at_a_time[4] = {1, 2, 3, 4};
        for (std::uint32_t i = 0; i < count; ++i) md5_transform(one_at_a_time, blocks.data() + 64 * i);
        std::uint32_t as_run[4] = {1, 2, 3, 4};
        md5_transform_blocks(as_run, blocks.data(), count);
        EXPECT_EQ(std::memcmp(as_run, one_at_a_time, sizeof as_run), 0) << count << " blocks";
    }
}

struct CountCase {
    std::uint32_t low_before;
    std::uint32_t high_before;
    std::uint32_t length;
    std::uint32_t low_after;
    std::uint32_t high_after;
};

const CountCase count_cases[] = {
    {0, 0, 1, 8, 0},
    {0, 0, 100000, 800000, 0},
    {0xFFFFFFF8, 0, 1, 0, 1},           // the low word carries
    {0xFFFFFFF0, 5, 3, 8, 6},           // carries past zero
    {0xFFFFFFF8, 0xFFFFFFFF, 1, 0, 0},  // 2^64 bits wrap to 0
};

TEST(Md5Count, AddsTheBitLengthModulo2To64)
{
    const Bytes input = pattern_bytes(100000);
    for (const CountCase& count_case : count_cases) {
        Md5Context context;
        md5_init(context);
        // The count is planted after md5_init, which would otherwise overwrite it. In the fourth
        // row 3 bytes add 24 bits: 0xFFFFFFF0 + 24 is 0x100000008, so 8 stays in the low word and
        // the high word goes from 5 to 6.
        context.count[0] = count_case.low_before;
        context.count[1] = count_case.high_before;
        md5_update(context, input.data(), count_case.length);
        EXPECT_EQ(context.count[0], count_case.low_after) << std::hex << count_case.low_before << " + " << count_case.length;
        EXPECT_EQ(context.count[1], count_case.high_after) << std::hex << count_case.low_before << " + " << count_case.length;
    }
}

TEST(Md5Final, LeavesEveryByteOfTheContextZero)
{
    for (std::size_t length : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 200u}) {
        const Bytes message = pattern_bytes(length);
        Md5Context context;
        // A non-zero fill first, so that a byte which neither md5_init nor md5_final clears is
        // seen as 0xA5 and not as a lucky zero.
        std::memset(&context, 0xA5, sizeof context);
        md5_init(context);
        md5_update(context, message.data(), static_cast<std::uint32_t>(length));
        Md5Digest digest{};
        md5_final(digest, context);

        const auto* bytes = reinterpret_cast<const unsigned char*>(&context);
        // Goes over the object's raw bytes up to sizeof, so any gaps between members count as
        // well.
        for (std::size_t i = 0; i < sizeof context; ++i) {
            ASSERT_EQ(bytes[i], 0) << "length " << length << ", context byte " << i;
        }
        // A wipe that came too early would spoil the digest, so that is compared too.
        EXPECT_EQ(plain_hex(digest), md5_hex(message)) << "length " << length;
    }
}

TEST(Md5Encode, WritesWordsLeastSignificantByteFirstAndStops)
{
    const std::uint32_t words[4] = {0x04030201, 0x08070605, 0x0C0B0A09, 0x100F0E0D};
    for (std::uint32_t length : {8u, 16u}) {
        std::uint8_t out[20];
        std::memset(out, 0xEE, sizeof out);
        md5_encode(out, words, length);
        for (std::uint32_t i = 0; i < sizeof out; ++i) {
            // The words hold the bytes 1 to 16 in order, so byte i must read i + 1. With length 8
            // the bytes from 8 on must still hold the 0xEE fill, which shows that nothing was
            // written past the length.
            EXPECT_EQ(out[i], i < length ? i + 1 : 0xEE) << "length " << length << ", byte " << i;
        }
    }
}

}  // namespace
