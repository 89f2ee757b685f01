// Size texts: grouped decimal, grouped hexadecimal and the binary-prefix
// approximation of 64-bit counts. Every operation leaves its result in
// number_text, the program's one text register; callers print or copy it
// before the next call.
#pragma once

#include <cstdint>

#include "text/text.h"

extern Text number_text;
extern Text unit_letters;  // "KMGTPE", set by the driver's start-up

void format_digits(std::uint64_t value, std::uint8_t flags);
void format_binary_prefix(std::uint64_t value, std::uint8_t flags);
void format_size(std::uint64_t value, std::uint8_t flags);
