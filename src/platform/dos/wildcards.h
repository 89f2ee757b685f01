// File-name patterns of the argument vector: "*" any run of characters, "?"
// one character, "[...]" one of a list (with ranges such as A-F), and a
// directory level "..." any number of directory levels, itself included.
// Letters match without regard to case, as DOS names do.
#pragma once

#include <cstdint>

#include "platform/dos/argument_memory.h"

namespace dos {

// Whether the argument holds any pattern character at all; one without is
// never looked up, so a plain name reaches the driver exactly as typed.
bool is_pattern(const char* text, std::uint32_t length);

// One name against one pattern component (no separators in either).
bool matches_component(const char* pattern, std::uint32_t pattern_length, const char* name,
                       std::uint32_t name_length);

// Adds every existing file that the pattern names to into, sorted by byte
// value; directories in the pattern's last level are not taken. Returns how
// many it added.
std::uint32_t expand_pattern(const char* pattern, std::uint32_t length, TextList& into);

}  // namespace dos
