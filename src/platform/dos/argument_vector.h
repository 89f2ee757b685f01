// The argument vector of the DOS build, made by the start-up before the
// driver runs (argument_vector.cpp): the command tail, or CMDLINE when the
// environment has it; split, with "@" response files read and patterns expanded.
#pragma once

#include <cstdint>

namespace dos {

// Builds the vector afresh (a vector built before is given back first).
// Running out of memory ends the program: message on handle 2, return code 1.
void build_argument_vector();

// Arguments after the program's name.
std::uint32_t argument_count();

// Response files nest at most this deep; one deeper stays an argument as given.
constexpr std::uint32_t deepest_response_file = 16;
// Response files read in all for one command line. A file named in many
// spellings escapes the check for a file already being read, and each
// spelling would read all the others again: this bounds that at once.
constexpr std::uint32_t most_response_files = 256;

}  // namespace dos
