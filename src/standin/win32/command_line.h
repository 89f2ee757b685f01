// The command line behind msvcrt's argument vector: the Linux one, captured as
// the process starts, or one that a test sets.
#pragma once

#include <string>
#include <vector>

namespace standin {

// Arguments as a user typed them, the program's name first.
void set_command_line(const std::vector<std::string>& arguments);
const std::vector<std::string>& command_line();

// The arguments after wildcard expansion, as __getmainargs gives them with its
// wildcard flag set: an argument holding * or ? in its last part becomes the
// names that match it (its directory part kept as written), and stays as it
// is when nothing matches. The program's name is never expanded.
std::vector<std::string> expand_wildcards(const std::vector<std::string>& arguments);

}  // namespace standin
