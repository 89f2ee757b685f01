// The digest text: each byte as two hexadecimal digits, an apostrophe after
// every second byte but the last, as the result line and result file show it.
#include "md5/digest_text.h"

#include <cstdint>

namespace {

// Program constants, fixed when the program is built.
constexpr std::uint8_t digest_grouping = 1;
constexpr std::uint8_t digest_lower_case = 0;

unsigned char hex_digit(unsigned value)
{
    unsigned digit = value + 0x30;
    if (digit > 0x39) {
        digit += 7;
        if (digest_lower_case == 1) digit += 0x20;
    }
    return static_cast<unsigned char>(digit);
}

}  // namespace

Text digest_to_hex(const Md5Digest& digest)
{
    Text text;
    text.reserve(39);
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned byte = digest.bytes[i];
        text.append_byte(hex_digit(byte >> 4));
        text.append_byte(hex_digit(byte & 15));
        if (i == 15) break;
        if (digest_grouping == 1 && i % 2 == 1) text.append_byte('\'');
    }
    return text;
}
