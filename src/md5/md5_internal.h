// Internals of the MD5 engine, visible to md5.cpp and to the engine's tests:
// the compression function, the little-endian word writer and the pad block.
#pragma once

#include <cstdint>

// 0x80 and 63 zero bytes; md5_final feeds 1 to 64 of them.
extern const std::uint8_t md5_pad_block[64];

// One application of the RFC 1321 compression function to a 64-byte block at
// any alignment.
void md5_transform(std::uint32_t state[4], const std::uint8_t* block);
// The same over block_count consecutive blocks, keeping the state in
// registers between them; md5_update's whole-block path.
void md5_transform_blocks(std::uint32_t state[4], const std::uint8_t* blocks,
                          std::uint32_t block_count);
// Writes the words least significant byte first until length bytes are out
// (lengths 8 and 16, whole words).
void md5_encode(std::uint8_t* output, const std::uint32_t* input, std::uint32_t length);
