// How both stand-ins read a switch from the environment, so that one value
// means the same to dosdigest's and windigest's: a number is the whole text,
// decimal or 0x hexadecimal, with an optional minus, within 64 bits. Anything
// else ("", "12abc", "yes", too many digits) is no number: the switch keeps
// its default, and a line on standard error says why. A drive is one letter.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace standin {

// true, and value, when text is wholly a number.
inline bool parse_switch_number(std::string_view text, std::int64_t& value)
{
    bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    std::uint64_t base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    const std::uint64_t most = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t magnitude = 0;
    for (char c : text) {
        std::uint64_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint64_t>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint64_t>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint64_t>(c - 'A' + 10);
        } else {
            return false;
        }
        if (magnitude > (most - digit) / base) return false;
        magnitude = magnitude * base + digit;
    }
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

// The text of a switch as a number; false when it is unset or empty, or no
// number (which standard error is told).
inline bool switch_number_text(const char* name, std::string_view text, std::int64_t& value)
{
    if (text.empty()) return false;
    if (parse_switch_number(text, value)) return true;
    std::fprintf(stderr, "standin: %s=%.*s is no number; the switch is ignored\n", name,
                 static_cast<int>(text.size()), text.data());
    return false;
}

// The environment variable name as a number.
inline bool switch_number(const char* name, std::int64_t& value)
{
    const char* text = std::getenv(name);
    return text != nullptr && switch_number_text(name, text, value);
}

// On when the variable is a number other than 0.
inline bool switch_flag(const char* name)
{
    std::int64_t value = 0;
    return switch_number(name, value) && value != 0;
}

// A drive letter, upper case: the whole text one letter ("b" or "B"); 0 when
// unset, and for anything else (which standard error is told).
inline char switch_drive(const char* name)
{
    const char* text = std::getenv(name);
    if (text == nullptr) return 0;
    char letter = static_cast<char>(text[0] >= 'a' && text[0] <= 'z' ? text[0] - 'a' + 'A' : text[0]);
    if (letter >= 'A' && letter <= 'Z' && text[1] == 0) return letter;
    std::fprintf(stderr, "standin: %s=%s is no drive letter; the switch is ignored\n", name, text);
    return 0;
}

}  // namespace standin
