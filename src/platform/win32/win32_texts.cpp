// Arguments and texts of windigest: the vector from msvcrt's start-up, upper
// case through msvcrt's toupper, decimal digits through _ultoa and _ui64toa.
#include "platform/services.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_side.h"

namespace {

int argument_count = 0;
char** argument_texts = nullptr;

}  // namespace

namespace win32 {

void keep_argument_vector(int count, char** texts)
{
    argument_count = texts != nullptr && count > 0 ? count : 0;
    argument_texts = texts;
}

}  // namespace win32

namespace platform {

Text argument_text(std::uint32_t index)
{
    if (index >= static_cast<std::uint32_t>(argument_count) || argument_texts[index] == nullptr) return Text();
    return Text(argument_texts[index]);
}

Text upper_case(const Text& text)
{
    Text upper = text;
    for (std::size_t i = 0; i < upper.length(); ++i) {
        // As unsigned char: toupper of a negative char value is undefined.
        upper.set_byte(i, static_cast<unsigned char>(crt::toupper(upper.byte(i))));
    }
    return upper;
}

Text decimal_text(std::uint32_t value)
{
    char digits[16];
    return Text(crt::_ultoa(value, digits, 10));
}

Text decimal_text(std::uint64_t value)
{
    char digits[24];
    return Text(crt::_ui64toa(value, digits, 10));
}

bool shows_size_hint()
{
    return false;
}

}  // namespace platform
