// The digest text: each byte as two hexadecimal digits, an apostrophe after
// every second byte but the last, as the result line and result file show it.
#include "md5/digest_text.h"

namespace {

// Upper-case digits: grouping on and lower case off are constants of the program.
unsigned char hex_digit(unsigned value)
{
    return static_cast<unsigned char>(digit_character(value));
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
        if (i % 2 == 1 && i != 15) text.append_byte('\'');
    }
    return text;
}
