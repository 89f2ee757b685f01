// Digests against Python's hashlib: vectors made at build time by
// make_md5_vectors.py, checked whole, in random pieces and in the growing
// chunks of a hashing pass.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "md5_test_support.h"

namespace {

struct Vector {
    std::string kind;
    std::size_t length = 0;
    std::uint32_t seed = 0;
    std::string digest;
};

std::vector<Vector> read_vectors()
{
    std::vector<Vector> vectors;
    std::ifstream in(MD5_VECTORS_PATH);
    Vector vector;
    while (in >> vector.kind >> vector.length >> vector.seed >> vector.digest) vectors.push_back(vector);
    return vectors;
}

Bytes message_of(const Vector& vector)
{
    return vector.kind == "pattern" ? pattern_bytes(vector.length) : xorshift_bytes(vector.seed, vector.length);
}

const std::vector<Vector>& vectors()
{
    static const std::vector<Vector> all = read_vectors();
    return all;
}

TEST(Md5Oracle, VectorFileIsThere)
{
    // A missing or cut file would make the other tests pass on nothing.
    ASSERT_FALSE(vectors().empty()) << "no vectors in " << MD5_VECTORS_PATH;
    bool has_long_pattern = false;
    for (const Vector& vector : vectors()) has_long_pattern |= vector.kind == "pattern" && vector.length > 1000000;
    EXPECT_TRUE(has_long_pattern) << "the vector file ends early";
}

TEST(Md5Oracle, OneCallGivesTheOracleDigest)
{
    for (const Vector& vector : vectors()) {
        EXPECT_EQ(md5_hex(message_of(vector)), vector.digest) << vector.kind << " " << vector.length;
    }
}

// Piece lengths drawn at random, zero included, so that calls start and end
// at every position within a block.
TEST(Md5Oracle, RandomPiecesGiveTheOracleDigest)
{
    for (const Vector& vector : vectors()) {
        const Bytes message = message_of(vector);
        const std::uint32_t largest = vector.length > 5000 ? 70000 : 150;
        const Bytes draws = xorshift_bytes(static_cast<std::uint32_t>(vector.length) + 77, 64);
        std::vector<std::uint32_t> pieces;
        for (std::size_t i = 0; i + 2 < draws.size(); i += 3) {
            const std::uint32_t draw = draws[i] | draws[i + 1] << 8 | draws[i + 2] << 16;
            pieces.push_back(draw % (largest + 1));
        }
        pieces.push_back(1);  // never all zero
        EXPECT_EQ(md5_hex_in_pieces(message, pieces), vector.digest) << vector.kind << " " << vector.length;
    }
}

// Chunks of 8 KiB doubling to 256 KiB and 256 KiB from then on, as a hashing
// pass reads a file.
TEST(Md5Oracle, GrowingChunksGiveTheOracleDigest)
{
    for (const Vector& vector : vectors()) {
        if (vector.length < 8192) continue;
        EXPECT_EQ(md5_hex_in_growing_chunks(message_of(vector)), vector.digest) << vector.kind << " " << vector.length;
    }
}

}  // namespace
