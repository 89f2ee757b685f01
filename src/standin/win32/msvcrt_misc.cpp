// msvcrt's character and number conversions and its exit, for the stand-in.
#include <cstdlib>

#include "standin/win32/msvcrt.h"
#include "text/text.h"

namespace crt {
namespace {

// Digits of value in radix 2 to 36, lower-case letters beyond 9, as msvcrt writes them.
char* unsigned_to_text(std::uint64_t value, char* buffer, int radix)
{
    if (radix < 2 || radix > 36) {
        buffer[0] = 0;
        return buffer;
    }
    char reversed[65];
    int length = 0;
    do {
        auto digit = static_cast<int>(value % static_cast<unsigned>(radix));
        reversed[length++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= static_cast<unsigned>(radix);
    } while (value != 0);
    for (int i = 0; i < length; ++i) buffer[i] = reversed[length - 1 - i];
    buffer[length] = 0;
    return buffer;
}

}  // namespace

// The "C" locale, which the program never leaves: a to z only.
int toupper(int c)
{
    return c >= 0 && c <= 255 ? ascii_upper(static_cast<unsigned char>(c)) : c;
}

char* _ultoa(std::uint32_t value, char* buffer, int radix)
{
    return unsigned_to_text(value, buffer, radix);
}

char* _ui64toa(std::uint64_t value, char* buffer, int radix)
{
    return unsigned_to_text(value, buffer, radix);
}

// Exit routines run first, then the streams are closed (registered with the
// first stream), then the process ends.
void exit(int status)
{
    std::exit(status);
}

}  // namespace crt
