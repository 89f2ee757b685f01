// Size texts: grouped decimal, grouped hexadecimal and the binary-prefix
// approximation of 64-bit counts. Every operation leaves its result in
// number_text, the program's one text register; callers print or copy it
// before the next call.
#pragma once

#include <cstdint>

#include "text/text.h"

extern Text number_text;
extern Text unit_letters;  // "KMGTPE", set by the driver's start-up

// format_digits: the fewest digits shown in the low three bits (hexadecimal
// shows whole bytes whatever they say); decimal digits when either of the low
// two bits is set, hexadecimal otherwise; apostrophes between groups (of three
// decimal or four hexadecimal digits) unless ungrouped is set.
namespace digits_flags {
constexpr std::uint8_t fewest_digits = 7;
constexpr std::uint8_t decimal = 3;
constexpr std::uint8_t ungrouped = 8;
}  // namespace digits_flags
void format_digits(std::uint64_t value, std::uint8_t flags);

// format_binary_prefix: "= " or "~ " before the value, as it is exact or cut;
// no blank before the unit; the value counts KiB, not bytes.
namespace prefix_flags {
constexpr std::uint8_t marked = 1;
constexpr std::uint8_t unit_joined = 2;
constexpr std::uint8_t kibibytes = 4;
}  // namespace prefix_flags
void format_binary_prefix(std::uint64_t value, std::uint8_t flags);

// format_size: the forms shown, in this order: 1'536 = $0600 ~ 1.5 KiB.
namespace size_flags {
constexpr std::uint8_t decimal = 1;
constexpr std::uint8_t hexadecimal = 2;
constexpr std::uint8_t binary_prefix = 4;
}  // namespace size_flags
void format_size(std::uint64_t value, std::uint8_t flags);
