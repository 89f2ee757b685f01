// Windows file names on a Linux file system: read by the rules of
// windows_names.h, then each part matches an existing entry whatever its case.
#pragma once

#include <string>
#include <vector>

namespace standin {

// Whether the process asked that critical errors fail the call
// (SetErrorMode with SEM_FAILCRITICALERRORS).
bool critical_errors_fail();

// ASCII case folding, as Windows compares names.
bool same_name(const std::string& a, const std::string& b);

// What a Windows name reaches on this machine.
enum class HostTarget {
    path,         // the Linux path: a file, a directory or a name still free
    null_device,  // NUL
    console,      // CON and its kin: there is no console to open by name here
    no_device,    // AUX, PRN, COMn, LPTn: no such hardware
    refused,      // a character Windows refuses in names
    not_found,    // no such drive, a network name, an empty name, or a
                  // device name in a directory that does not exist
};

struct HostName {
    HostTarget target = HostTarget::not_found;
    std::string path;  // for HostTarget::path
};

// Every part that exists under another case takes the entry's spelling; parts
// that match nothing stay as Windows reads them (so a new file is created under
// the name as given, less the dots and blanks that Windows drops).
HostName host_name(const std::string& windows_name);

// Names in the directory dir (a Windows name, "" for the current one) that
// match the pattern (* any run, ? one character, without regard to case),
// "." and ".." left out, in the order of their upper-case spelling.
std::vector<std::string> matching_names(const std::string& dir, const std::string& pattern);

bool matches_pattern(const std::string& name, const std::string& pattern);

}  // namespace standin
