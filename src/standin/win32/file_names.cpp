// Case-blind name lookup over POSIX directories, for the msvcrt stand-in.
#include "standin/win32/file_names.h"

#include "standin/win32/windows_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "text/text.h"

namespace standin {
namespace {

std::string folded(const std::string& name)
{
    std::string result = name;
    for (char& c : result) c = ascii_upper(c);
    return result;
}

bool exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

bool is_directory(const std::string& path)
{
    struct stat info;
    return ::stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> directory_entries(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* stream = ::opendir(dir.empty() ? "." : dir.c_str());
    if (stream == nullptr) return names;
    while (dirent* entry = ::readdir(stream)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(stream);
    std::sort(names.begin(), names.end());  // the same spelling wins every time
    return names;
}

// The entry of dir that is part under some case, or part itself.
std::string spelled_entry(const std::string& dir, const std::string& part)
{
    if (part == "." || part == ".." || exists(dir + part)) return part;
    for (const std::string& name : directory_entries(dir)) {
        if (same_name(name, part)) return name;
    }
    return part;
}

// msvcrt's wildcards ("*" and "?" only), as __getmainargs expands them; the
// DOS side's own rules, with "[...]" lists, are its own (platform/dos/wildcards.cpp).
bool match_from(const std::string& name, std::size_t n, const std::string& pattern, std::size_t p)
{
    // On a mismatch only the last "*" moves on by one: trying every split at
    // every "*" would take exponential time on patterns of many stars.
    constexpr std::size_t no_star = std::string::npos;
    std::size_t star = no_star;
    std::size_t star_name = 0;
    for (;;) {
        if (p < pattern.size()) {
            char c = pattern[p];
            if (c == '*') {
                if (p + 1 == pattern.size()) return true;
                star = p++;
                star_name = n;
                continue;
            }
            // A trailing ".*" also matches a name with no extension, as "*.*" does.
            if (c == '.' && p + 2 == pattern.size() && pattern[p + 1] == '*' && n == name.size()) return true;
            if (n < name.size() && (c == '?' || ascii_upper(c) == ascii_upper(name[n]))) {
                ++n;
                ++p;
                continue;
            }
        } else if (n == name.size()) {
            return true;
        }
        if (star == no_star || star_name == name.size()) return false;
        n = ++star_name;
        p = star + 1;
    }
}

}  // namespace

bool same_name(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && folded(a) == folded(b);
}

HostName host_name(const std::string& windows_name)
{
    WindowsName name = read_windows_name(windows_name);
    HostName result;
    switch (name.form) {
    case NameForm::refused: result.target = HostTarget::refused; return result;
    case NameForm::unreachable:
    case NameForm::empty: result.target = HostTarget::not_found; return result;
    case NameForm::path: break;
    }
    // A device is there in every directory, but only in one that exists.
    std::size_t directories = name.parts.size() - (name.device == Device::none ? 0 : 1);
    std::string dir = name.from_root ? "/" : "";
    std::string path = dir;
    for (std::size_t i = 0; i < directories; ++i) {
        path = dir + spelled_entry(dir, name.parts[i]);
        dir = path + "/";
    }
    if (name.device != Device::none) {
        result.target = !is_directory(dir) ? HostTarget::not_found
                        : name.device == Device::null ? HostTarget::null_device
                        : name.device == Device::console ? HostTarget::console
                                                          : HostTarget::no_device;
        return result;
    }
    if (path.empty()) path = ".";
    // Kept, so that Linux refuses a file where the name asks for a directory.
    if (name.ends_in_separator && path.back() != '/') path += '/';
    result.target = HostTarget::path;
    result.path = path;
    return result;
}

std::vector<std::string> matching_names(const std::string& dir, const std::string& pattern)
{
    HostName found = host_name(dir);
    if (!dir.empty() && found.target != HostTarget::path) return {};
    std::string host_dir = dir.empty() ? std::string() : found.path;
    if (!host_dir.empty() && host_dir.back() != '/') host_dir += '/';
    std::vector<std::string> names;
    for (const std::string& name : directory_entries(host_dir)) {
        if (matches_pattern(name, pattern)) names.push_back(name);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return folded(a) < folded(b); });
    return names;
}

bool matches_pattern(const std::string& name, const std::string& pattern)
{
    return match_from(name, 0, pattern, 0);
}

}  // namespace standin
