// Windows file names on a Linux file system: "\" separates like "/", and each
// part of a name matches an existing entry whatever its case.
#pragma once

#include <string>
#include <vector>

namespace standin {

// ASCII case folding, as Windows compares names.
bool same_name(const std::string& a, const std::string& b);

// The host path for a Windows name: every part that exists under another case
// takes the entry's spelling; parts that match nothing stay as written (so a new
// file is created under the name as given).
std::string host_path(const std::string& windows_name);

// Names in the directory dir (a Windows name, "" for the current one) that
// match the pattern (* any run, ? one character, without regard to case),
// "." and ".." left out, in the order of their upper-case spelling.
std::vector<std::string> matching_names(const std::string& dir, const std::string& pattern);

bool matches_pattern(const std::string& name, const std::string& pattern);

}  // namespace standin
