// The MD5 engine (RFC 1321): init, update and final over a caller-owned
// context, and the compression function written out as 64 straight-line steps.
#include "md5/md5.h"

#include <cstdint>

#include "md5/md5_internal.h"

// Forced inlining keeps every step's rotation and constant an immediate even
// where the optimiser would rather keep a helper call.
#define MD5_INLINE inline __attribute__((always_inline))

namespace {

using u32 = std::uint32_t;

// Byte order is fixed by RFC 1321; memcpy keeps unaligned blocks legal.
MD5_INLINE u32 load32_le(const std::uint8_t* bytes)
{
    u32 word;
    __builtin_memcpy(&word, bytes, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap32(word);
#endif
    return word;
}

MD5_INLINE void store32_le(std::uint8_t* bytes, u32 word)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap32(word);
#endif
    __builtin_memcpy(bytes, &word, sizeof word);
}

MD5_INLINE u32 word(const std::uint8_t* block, unsigned index)
{
    return load32_le(block + 4 * index);
}

// The sum so far, fixed in a register. Compilers reassociate integer sums:
// clang would add the constant after the function, putting it on the chain,
// and would fold G's two disjoint terms back into a three-operation form. The
// empty asm emits nothing; it only stops the sum from being regrouped.
MD5_INLINE u32 settled(u32 value)
{
#if defined(__GNUC__)
    __asm__("" : "+r"(value));
#endif
    return value;
}

template <unsigned amount>
MD5_INLINE u32 rotate_left(u32 value)
{
    return (value << amount) | (value >> (32 - amount));
}

// One step is a = b + ((a + f(b, c, d) + m + k) <<< s). The serial chain runs
// through b, the newest word: m and k are added to a before the function so
// that they wait for nothing, and each function is written so that the fewest
// operations follow b. All four give the values of RFC 1321's F, G, H and I.

// F = (b & c) | (~b & d), taken as d with the bits of c ^ d flipped where b is 1.
template <unsigned s>
MD5_INLINE void step_f(u32& a, u32 b, u32 c, u32 d, u32 m, u32 k)
{
    a = settled(a + m + k);
    a += ((c ^ d) & b) ^ d;
    a = rotate_left<s>(a) + b;
}

// G = (b & d) | (c & ~d). The two terms share no bit, so the or is a sum, and
// c & ~d joins a, settled, before b is ready: one operation follows b.
template <unsigned s>
MD5_INLINE void step_g(u32& a, u32 b, u32 c, u32 d, u32 m, u32 k)
{
    a = settled(a + m + k + (c & ~d));
    a += b & d;
    a = rotate_left<s>(a) + b;
}

// H = b ^ c ^ d, with c ^ d formed before b is ready.
template <unsigned s>
MD5_INLINE void step_h(u32& a, u32 b, u32 c, u32 d, u32 m, u32 k)
{
    a = settled(a + m + k);
    a += b ^ (c ^ d);
    a = rotate_left<s>(a) + b;
}

// I = c ^ (b | ~d).
template <unsigned s>
MD5_INLINE void step_i(u32& a, u32 b, u32 c, u32 d, u32 m, u32 k)
{
    a = settled(a + m + k);
    a += c ^ (b | ~d);
    a = rotate_left<s>(a) + b;
}

}  // namespace

const std::uint8_t md5_pad_block[64] = {0x80};

void md5_transform_blocks(u32 state[4], const std::uint8_t* blocks, u32 block_count)
{
    u32 a = state[0];
    u32 b = state[1];
    u32 c = state[2];
    u32 d = state[3];
    for (; block_count != 0; --block_count, blocks += 64) {
        const std::uint8_t* const block = blocks;
        const u32 a0 = a;
        const u32 b0 = b;
        const u32 c0 = c;
        const u32 d0 = d;

        step_f<7>(a, b, c, d, word(block,  0), 0xd76aa478);
        step_f<12>(d, a, b, c, word(block,  1), 0xe8c7b756);
        step_f<17>(c, d, a, b, word(block,  2), 0x242070db);
        step_f<22>(b, c, d, a, word(block,  3), 0xc1bdceee);
        step_f<7>(a, b, c, d, word(block,  4), 0xf57c0faf);
        step_f<12>(d, a, b, c, word(block,  5), 0x4787c62a);
        step_f<17>(c, d, a, b, word(block,  6), 0xa8304613);
        step_f<22>(b, c, d, a, word(block,  7), 0xfd469501);
        step_f<7>(a, b, c, d, word(block,  8), 0x698098d8);
        step_f<12>(d, a, b, c, word(block,  9), 0x8b44f7af);
        step_f<17>(c, d, a, b, word(block, 10), 0xffff5bb1);
        step_f<22>(b, c, d, a, word(block, 11), 0x895cd7be);
        step_f<7>(a, b, c, d, word(block, 12), 0x6b901122);
        step_f<12>(d, a, b, c, word(block, 13), 0xfd987193);
        step_f<17>(c, d, a, b, word(block, 14), 0xa679438e);
        step_f<22>(b, c, d, a, word(block, 15), 0x49b40821);

        step_g<5>(a, b, c, d, word(block,  1), 0xf61e2562);
        step_g<9>(d, a, b, c, word(block,  6), 0xc040b340);
        step_g<14>(c, d, a, b, word(block, 11), 0x265e5a51);
        step_g<20>(b, c, d, a, word(block,  0), 0xe9b6c7aa);
        step_g<5>(a, b, c, d, word(block,  5), 0xd62f105d);
        step_g<9>(d, a, b, c, word(block, 10), 0x02441453);
        step_g<14>(c, d, a, b, word(block, 15), 0xd8a1e681);
        step_g<20>(b, c, d, a, word(block,  4), 0xe7d3fbc8);
        step_g<5>(a, b, c, d, word(block,  9), 0x21e1cde6);
        step_g<9>(d, a, b, c, word(block, 14), 0xc33707d6);
        step_g<14>(c, d, a, b, word(block,  3), 0xf4d50d87);
        step_g<20>(b, c, d, a, word(block,  8), 0x455a14ed);
        step_g<5>(a, b, c, d, word(block, 13), 0xa9e3e905);
        step_g<9>(d, a, b, c, word(block,  2), 0xfcefa3f8);
        step_g<14>(c, d, a, b, word(block,  7), 0x676f02d9);
        step_g<20>(b, c, d, a, word(block, 12), 0x8d2a4c8a);

        step_h<4>(a, b, c, d, word(block,  5), 0xfffa3942);
        step_h<11>(d, a, b, c, word(block,  8), 0x8771f681);
        step_h<16>(c, d, a, b, word(block, 11), 0x6d9d6122);
        step_h<23>(b, c, d, a, word(block, 14), 0xfde5380c);
        step_h<4>(a, b, c, d, word(block,  1), 0xa4beea44);
        step_h<11>(d, a, b, c, word(block,  4), 0x4bdecfa9);
        step_h<16>(c, d, a, b, word(block,  7), 0xf6bb4b60);
        step_h<23>(b, c, d, a, word(block, 10), 0xbebfbc70);
        step_h<4>(a, b, c, d, word(block, 13), 0x289b7ec6);
        step_h<11>(d, a, b, c, word(block,  0), 0xeaa127fa);
        step_h<16>(c, d, a, b, word(block,  3), 0xd4ef3085);
        step_h<23>(b, c, d, a, word(block,  6), 0x04881d05);
        step_h<4>(a, b, c, d, word(block,  9), 0xd9d4d039);
        step_h<11>(d, a, b, c, word(block, 12), 0xe6db99e5);
        step_h<16>(c, d, a, b, word(block, 15), 0x1fa27cf8);
        step_h<23>(b, c, d, a, word(block,  2), 0xc4ac5665);

        step_i<6>(a, b, c, d, word(block,  0), 0xf4292244);
        step_i<10>(d, a, b, c, word(block,  7), 0x432aff97);
        step_i<15>(c, d, a, b, word(block, 14), 0xab9423a7);
        step_i<21>(b, c, d, a, word(block,  5), 0xfc93a039);
        step_i<6>(a, b, c, d, word(block, 12), 0x655b59c3);
        step_i<10>(d, a, b, c, word(block,  3), 0x8f0ccc92);
        step_i<15>(c, d, a, b, word(block, 10), 0xffeff47d);
        step_i<21>(b, c, d, a, word(block,  1), 0x85845dd1);
        step_i<6>(a, b, c, d, word(block,  8), 0x6fa87e4f);
        step_i<10>(d, a, b, c, word(block, 15), 0xfe2ce6e0);
        step_i<15>(c, d, a, b, word(block,  6), 0xa3014314);
        step_i<21>(b, c, d, a, word(block, 13), 0x4e0811a1);
        step_i<6>(a, b, c, d, word(block,  4), 0xf7537e82);
        step_i<10>(d, a, b, c, word(block, 11), 0xbd3af235);
        step_i<15>(c, d, a, b, word(block,  2), 0x2ad7d2bb);
        step_i<21>(b, c, d, a, word(block,  9), 0xeb86d391);
        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

void md5_transform(u32 state[4], const std::uint8_t* block)
{
    md5_transform_blocks(state, block, 1);
}

void md5_encode(std::uint8_t* output, const u32* input, u32 length)
{
    for (u32 i = 0; i < length; i += 4) store32_le(output + i, input[i / 4]);
}

void md5_init(Md5Context& context)
{
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
    context.count[0] = 0;
    context.count[1] = 0;
}

void md5_update(Md5Context& context, const std::uint8_t* input, u32 length)
{
    u32 index = (context.count[0] >> 3) & 63;

    const u32 bits_low = length << 3;
    context.count[0] += bits_low;
    if (context.count[0] < bits_low) ++context.count[1];
    context.count[1] += length >> 29;

    const u32 part = 64 - index;
    u32 i = 0;
    if (length >= part) {
        __builtin_memcpy(context.buffer + index, input, part);
        md5_transform(context.state, context.buffer);
        // Whole blocks straight from the caller's bytes. Counting what is left
        // rather than testing i + 63 < length cannot wrap near 2^32.
        i = part;
        const u32 block_count = (length - i) / 64;
        md5_transform_blocks(context.state, input + i, block_count);
        i += block_count * 64;
        index = 0;
    }
    // An empty update may come with no buffer at all.
    if (length != i) __builtin_memcpy(context.buffer + index, input + i, length - i);
}

void md5_final(Md5Digest& digest, Md5Context& context)
{
    std::uint8_t bits[8];
    md5_encode(bits, context.count, 8);

    const u32 index = (context.count[0] >> 3) & 63;
    const u32 pad_length = index < 56 ? 56 - index : 120 - index;
    md5_update(context, md5_pad_block, pad_length);
    md5_update(context, bits, 8);

    md5_encode(digest.bytes, context.state, 16);
    __builtin_memset(&context, 0, sizeof context);
}
