// Fuzz target: md5_update fed the message in any pieces, empty ones included,
// gives the digest of one call over the whole message, and both equal a small
// reference MD5 written here straight from RFC 1321, apart from the engine.
//
// Input: one byte n (pieces, n % 32), then n two-byte piece lengths (little
// endian, each taken modulo what is left plus one), then the message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "md5/md5.h"

namespace {

void require(bool condition, const char* what)
{
    if (condition) return;
    std::fprintf(stderr, "md5 split: %s\n", what);
    std::abort();
}

// ---- The reference: the RFC's steps, one 64-byte block at a time.

std::uint32_t rotate_left(std::uint32_t x, unsigned n)
{
    return (x << n) | (x >> (32 - n));
}

constexpr unsigned shifts[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

struct Sines {
    std::uint32_t t[64];
};

// T[i] = floor(2^32 * |sin(i + 1)|), computed rather than typed in.
Sines make_sines()
{
    Sines sines{};
    for (int i = 0; i < 64; ++i) {
        long double s = __builtin_fabsl(__builtin_sinl(static_cast<long double>(i + 1)));
        sines.t[i] = static_cast<std::uint32_t>(s * 4294967296.0L);
    }
    return sines;
}

void reference_block(std::uint32_t (&abcd)[4], const std::uint8_t* block, const Sines& sines)
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = std::uint32_t{block[4 * i]} | (std::uint32_t{block[4 * i + 1]} << 8) |
               (std::uint32_t{block[4 * i + 2]} << 16) | (std::uint32_t{block[4 * i + 3]} << 24);
    }
    std::uint32_t a = abcd[0], b = abcd[1], c = abcd[2], d = abcd[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f = 0;
        int k = 0;
        switch (i / 16) {
        case 0: f = (b & c) | (~b & d); k = i; break;
        case 1: f = (b & d) | (c & ~d); k = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
        }
        std::uint32_t next = b + rotate_left(a + f + x[k] + sines.t[i], shifts[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    abcd[0] += a;
    abcd[1] += b;
    abcd[2] += c;
    abcd[3] += d;
}

Md5Digest reference_md5(const std::uint8_t* message, std::size_t length)
{
    static const Sines sines = make_sines();
    std::uint32_t abcd[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::vector<std::uint8_t> padded(message, message + length);
    padded.push_back(0x80);
    while (padded.size() % 64 != 56) padded.push_back(0);
    std::uint64_t bits = std::uint64_t{length} * 8;
    for (int i = 0; i < 8; ++i) padded.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    for (std::size_t at = 0; at < padded.size(); at += 64) reference_block(abcd, padded.data() + at, sines);
    Md5Digest digest{};
    for (int i = 0; i < 16; ++i) digest.bytes[i] = static_cast<std::uint8_t>(abcd[i / 4] >> (8 * (i % 4)));
    return digest;
}

bool same(const Md5Digest& a, const Md5Digest& b)
{
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    std::size_t pieces = data[0] % 32;
    std::size_t header = 1 + 2 * pieces;
    if (size < header) return 0;
    const std::uint8_t* message = data + header;
    const std::size_t length = size - header;

    Md5Context whole{};
    md5_init(whole);
    md5_update(whole, message, static_cast<std::uint32_t>(length));
    Md5Digest one_call{};
    md5_final(one_call, whole);

    Md5Context split{};
    md5_init(split);
    std::size_t at = 0;
    for (std::size_t i = 0; i < pieces; ++i) {
        std::size_t asked = std::size_t{data[1 + 2 * i]} | (std::size_t{data[2 + 2 * i]} << 8);
        std::size_t piece = asked % (length - at + 1);
        md5_update(split, message + at, static_cast<std::uint32_t>(piece));
        at += piece;
    }
    md5_update(split, message + at, static_cast<std::uint32_t>(length - at));
    Md5Digest in_pieces{};
    md5_final(in_pieces, split);

    require(same(in_pieces, one_call), "pieces differ from one call");
    require(same(one_call, reference_md5(message, length)), "one call differs from the reference");
    // md5_final leaves nothing of the message behind.
    const Md5Context zero{};
    require(std::memcmp(&split, &zero, sizeof zero) == 0, "context not wiped");
    return 0;
}
