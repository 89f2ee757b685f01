// The digest as shown and stored: RFC 1321's test suite end to end, and the
// rendering of every hexadecimal digit in both halves of a byte.
#include <gtest/gtest.h>

#include <string>

#include "md5/digest_text.h"
#include "md5_test_support.h"

namespace {

std::string as_string(const Text& text)
{
    return std::string(text.data(), text.length());
}

struct SuiteCase {
    const char* message;
    const char* digest_text;
};

const SuiteCase rfc1321_suite[] = {
    {"", "D41D'8CD9'8F00'B204'E980'0998'ECF8'427E"},
    {"a", "0CC1'75B9'C0F1'B6A8'31C3'99E2'6977'2661"},
    {"abc", "9001'5098'3CD2'4FB0'D696'3F7D'28E1'7F72"},
    {"message digest", "F96B'697D'7CB7'938D'525A'2F31'AAF1'61D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FC'D3D7'6192'E400'7DFB'496C'CA67'E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "D174'AB98'D277'D9F5'A561'1C2C'9F41'9D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57ED'F4A2'2BE3'C955'AC49'DA2E'2107'B67A"},
};

TEST(Md5DigestText, Rfc1321SuiteGivesItsDigestTexts)
{
    for (const SuiteCase& suite_case : rfc1321_suite) {
        const Bytes message = text_bytes(suite_case.message);
        Md5Context context;
        md5_init(context);
        md5_update(context, message.data(), static_cast<std::uint32_t>(message.size()));
        const Md5Digest digest = finish(context);
        EXPECT_EQ(as_string(digest_to_hex(digest)), suite_case.digest_text)
            << "message \"" << suite_case.message << "\"";
    }
}

struct TextCase {
    Md5Digest digest;
    const char* text;
};

// Every digit in the high and in the low half of a byte, the 9/A step included.
const TextCase text_cases[] = {
    {{{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}},
     "0001'0203'0405'0607'0809'0A0B'0C0D'0E0F"},
    {{{0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87, 0x78, 0x69, 0x5A, 0x4B, 0x3C, 0x2D, 0x1E, 0x0F}},
     "F0E1'D2C3'B4A5'9687'7869'5A4B'3C2D'1E0F"},
    {{{0x9A, 0xA9, 0x99, 0xAA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
     "9AA9'99AA'0000'0000'0000'0000'0000'0000"},
    {{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
     "FFFF'FFFF'FFFF'FFFF'FFFF'FFFF'FFFF'FFFF"},
};

TEST(Md5DigestText, RendersBytesAsGroupedUpperCaseHex)
{
    for (const TextCase& text_case : text_cases) {
        EXPECT_EQ(as_string(digest_to_hex(text_case.digest)), text_case.text);
    }
}

// The shape holds for any digest: 39 characters, an apostrophe at positions
// 5, 10, ... 35 (from 1) and upper-case hex digits everywhere else.
TEST(Md5DigestText, IsAlwaysThirtyNineCharactersInEightGroups)
{
    for (std::uint32_t seed = 1; seed <= 64; ++seed) {
        const Bytes bytes = xorshift_bytes(seed * 7919, 16);
        Md5Digest digest{};
        for (int i = 0; i < 16; ++i) digest.bytes[i] = bytes[i];
        const std::string text = as_string(digest_to_hex(digest));
        ASSERT_EQ(text.size(), 39u) << text;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const bool separator_place = (i + 1) % 5 == 0;
            const char c = text[i];
            if (separator_place) {
                EXPECT_EQ(c, '\'') << text << " at " << i + 1;
            } else {
                EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << text << " at " << i + 1;
            }
        }
    }
}

}  // namespace
