// Shared by the engine's tests: message builders that match make_md5_vectors.py,
// one-shot and piecewise digests, and the digest as plain lower-case hex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "md5/md5.h"

using Bytes = std::vector<std::uint8_t>;

// 32-bit xorshift, one byte from the top of each state.
inline Bytes xorshift_bytes(std::uint32_t seed, std::size_t length)
{
    Bytes bytes(length);
    std::uint32_t x = seed;
    for (auto& byte : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

// A period of 251, prime and not a divisor of 64, so that no two blocks of a
// long message are alike and blocks taken in the wrong order change the digest.
inline Bytes pattern_bytes(std::size_t length)
{
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
    return bytes;
}

inline Bytes text_bytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

inline std::string plain_hex(const Md5Digest& digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t byte : digest.bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

inline Md5Digest finish(Md5Context& context)
{
    Md5Digest digest{};
    md5_final(digest, context);
    return digest;
}

inline std::string md5_hex(const Bytes& message)
{
    Md5Context context;
    md5_init(context);
    md5_update(context, message.data(), static_cast<std::uint32_t>(message.size()));
    return plain_hex(finish(context));
}

// Feeds the message in pieces of the given lengths, cycling through them (a
// zero length becomes an empty update), until every byte is in.
inline std::string md5_hex_in_pieces(const Bytes& message, const std::vector<std::uint32_t>& pieces)
{
    Md5Context context;
    md5_init(context);
    std::size_t at = 0;
    for (std::size_t i = 0; at < message.size(); i = (i + 1) % pieces.size()) {
        std::uint32_t length = pieces[i];
        if (length > message.size() - at) length = static_cast<std::uint32_t>(message.size() - at);
        md5_update(context, message.data() + at, length);
        at += length;
    }
    return plain_hex(finish(context));
}

// Feeds the message as a hashing pass reads a file: 8 KiB, doubling up to
// 256 KiB, then 256 KiB every time until every byte is in.
inline std::string md5_hex_in_growing_chunks(const Bytes& message)
{
    Md5Context context;
    md5_init(context);
    std::uint32_t chunk = 8192;
    for (std::size_t at = 0; at < message.size();) {
        std::uint32_t length = chunk;
        if (length > message.size() - at) length = static_cast<std::uint32_t>(message.size() - at);
        md5_update(context, message.data() + at, length);
        at += length;
        if (chunk < 262144) chunk *= 2;
    }
    return plain_hex(finish(context));
}
