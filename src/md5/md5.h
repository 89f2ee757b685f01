// The MD5 message digest (RFC 1321): a running context fed in pieces of any
// size, closed into a 16-byte digest. No allocation, no global state.
#pragma once

#include <cstdint>

struct Md5Context {
    std::uint32_t state[4];   // A, B, C, D
    std::uint32_t count[2];   // message bits absorbed, low word first, modulo 2^64
    std::uint8_t buffer[64];  // the not yet complete block
};

struct Md5Digest {
    std::uint8_t bytes[16];  // A, B, C, D, each least significant byte first
};

void md5_init(Md5Context& context);
void md5_update(Md5Context& context, const std::uint8_t* input, std::uint32_t length);
// Closes the message into digest and wipes the context to zero bytes.
void md5_final(Md5Digest& digest, Md5Context& context);
