// "#" decimal and "$" hexadecimal size overrides, parsed from number_text.
#pragma once

#include <cstdint>

// Always stores a value: 0 when no digit was taken. Never fails.
void parse_size_override(bool stop_at_invalid, std::uint64_t& output);
