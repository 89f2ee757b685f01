// The argument vector of the DOS build, made by the start-up before the
// driver runs (argument_vector.cpp): the command tail, or CMDLINE when the
// tail is full and CMDLINE's arguments begin with it; split, with "@"
// response files read (files only, never devices) and patterns expanded.
#pragma once

#include <cstdint>

namespace dos {

// Builds the vector afresh (a vector built before is given back first).
// Running out of memory ends the program: message on handle 2, return code 1.
void build_argument_vector();

// Response files read in all for one command line, however deep they nest. A
// file named in many spellings escapes the check for a file already being
// read, and each spelling would read all the others again: this bounds that.
constexpr std::uint32_t most_response_files = 256;

}  // namespace dos
