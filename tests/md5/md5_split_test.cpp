// How a message is cut into md5_update calls must not matter: every split
// point, byte-by-byte feeding, empty calls, and sources at any alignment.
#include <gtest/gtest.h>

#include <cstring>

#include "md5_test_support.h"

namespace {

// Two calls, cut at every position, for every length up to four blocks.
TEST(Md5Split, EveryTwoWaySplitEqualsOneShot)
{
    for (std::size_t length = 0; length <= 256; ++length) {
        const Bytes message = pattern_bytes(length);
        const std::string expected = md5_hex(message);
        for (std::size_t cut = 0; cut <= length; ++cut) {
            Md5Context context;
            md5_init(context);
            md5_update(context, message.data(), static_cast<std::uint32_t>(cut));
            md5_update(context, message.data() + cut, static_cast<std::uint32_t>(length - cut));
            ASSERT_EQ(plain_hex(finish(context)), expected) << "length " << length << ", cut at " << cut;
        }
    }
}

// Three calls: the middle one covers every span, so a call may start and end
// anywhere within a block or cross one or more block edges.
TEST(Md5Split, EveryThreeWaySplitEqualsOneShot)
{
    const Bytes message = pattern_bytes(200);
    const std::string expected = md5_hex(message);
    for (std::size_t first = 0; first <= message.size(); ++first) {
        for (std::size_t second = first; second <= message.size(); ++second) {
            Md5Context context;
            md5_init(context);
            md5_update(context, message.data(), static_cast<std::uint32_t>(first));
            md5_update(context, message.data() + first, static_cast<std::uint32_t>(second - first));
            md5_update(context, message.data() + second, static_cast<std::uint32_t>(message.size() - second));
            ASSERT_EQ(plain_hex(finish(context)), expected) << "cuts at " << first << " and " << second;
        }
    }
}

TEST(Md5Split, PiecesOfFixedLengthEqualOneShot)
{
    const std::uint32_t piece_lengths[] = {1, 2, 3, 7, 55, 56, 63, 64, 65, 127, 128, 129, 1000};
    for (std::size_t length : {0u, 1u, 63u, 64u, 65u, 1023u, 1024u, 1025u, 5000u}) {
        const Bytes message = pattern_bytes(length);
        const std::string expected = md5_hex(message);
        for (std::uint32_t piece : piece_lengths) {
            EXPECT_EQ(md5_hex_in_pieces(message, {piece}), expected)
                << "length " << length << " in pieces of " << piece;
        }
    }
}

// Empty calls anywhere, with a real or with no source, change nothing.
TEST(Md5Split, EmptyUpdatesChangeNothing)
{
    for (std::size_t length : {0u, 1u, 55u, 56u, 64u, 130u}) {
        const Bytes message = pattern_bytes(length);
        const std::string expected = md5_hex(message);

        Md5Context context;
        md5_init(context);
        md5_update(context, nullptr, 0);
        for (std::size_t i = 0; i < length; ++i) {
            md5_update(context, message.data() + i, 0);
            md5_update(context, message.data() + i, 1);
            md5_update(context, nullptr, 0);
        }
        EXPECT_EQ(plain_hex(finish(context)), expected) << "length " << length;
    }
}

// Whole blocks are read straight from the caller's bytes, which need not be
// aligned.
TEST(Md5Split, SourceAtAnyAlignmentGivesTheSameDigest)
{
    const Bytes message = pattern_bytes(1000);
    const std::string expected = md5_hex(message);
    for (std::size_t offset = 0; offset < 8; ++offset) {
        Bytes shifted(offset + message.size());
        std::memcpy(shifted.data() + offset, message.data(), message.size());
        const Bytes::const_pointer source = shifted.data() + offset;

        Md5Context context;
        md5_init(context);
        md5_update(context, source, 3);
        md5_update(context, source + 3, static_cast<std::uint32_t>(message.size() - 3));
        EXPECT_EQ(plain_hex(finish(context)), expected) << "offset " << offset;

        md5_init(context);
        md5_update(context, source, static_cast<std::uint32_t>(message.size()));
        EXPECT_EQ(plain_hex(finish(context)), expected) << "offset " << offset << ", one call";
    }
}

}  // namespace
