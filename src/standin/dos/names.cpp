// DOS names on the host's file system: "\" and "/" both separate, letters
// match without regard to case, a drive letter is dropped (every drive is the
// host's file system).
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "standin/dos/pc.h"
#include "text/text.h"

namespace standin {
namespace {

bool same_folded(const std::string& a, const std::string& b)
{
    // The size test comes first because std::equal walks only a's length and would read past the
    // end of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_upper(x) == ascii_upper(y);
           });
}

bool exists(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

// The entry of directory that is name, spelt as the directory spells it.
bool find_entry(const std::string& directory, const std::string& name, std::string& found)
{
    std::string candidate = directory.empty() ? name : directory + "/" + name;
    // An exact spelling wins without reading the directory, so where readme and README both exist,
    // each can be reached by its own name.
    if (exists(candidate)) {
        found = name;
        return true;
    }
    DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) return false;
    std::vector<std::string> matches;
    while (dirent* entry = readdir(listing)) {
        if (same_folded(entry->d_name, name)) matches.emplace_back(entry->d_name);
    }
    closedir(listing);
    if (matches.empty()) return false;
    // readdir promises no order, so sorting keeps the choice repeatable: with README and Readme
    // present, "readme" gives README.
    std::sort(matches.begin(), matches.end());
    found = matches.front();
    return true;
}

}  // namespace

// Resolves one component at a time, each looked up in the path built so far. A missing last
// component still returns true with found false; an empty name or a missing directory returns
// false and leaves host_path as it was.
bool resolve_name(const std::string& dos_name, std::string& host_path, bool& found)
{
    std::string name = dos_name;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) name.erase(0, 2);
    found = false;
    if (name.empty()) return false;

    std::string path = name[0] == '/' ? "/" : "";
    std::size_t at = name[0] == '/' ? 1 : 0;
    for (;;) {
        std::size_t end = name.find('/', at);
        bool last = end == std::string::npos;
        std::string component = name.substr(at, last ? std::string::npos : end - at);
        auto joined = [&](const std::string& entry) {
            if (path.empty()) return entry;
            return path == "/" ? "/" + entry : path + "/" + entry;
        };
        // These components skip the case-folding search. For "C:\DATA\" with a host directory
        // /data, path goes from "/" to "/data", then the empty last component makes host_path
        // "/data".
        if (component.empty() || component == "." || component == "..") {
            if (last) {
                host_path = component.empty() ? path : joined(component);
                found = exists(host_path);
                return !host_path.empty();
            }
            if (!component.empty()) path = joined(component);
        } else {
            std::string spelt;
            bool here = find_entry(path, component, spelt);
            if (last) {
                // A name not found keeps the caller's spelling.
                host_path = joined(here ? spelt : component);
                found = here;
                return true;
            }
            if (!here) return false;  // a directory on the way is missing
            path = joined(spelt);
        }
        at = end + 1;
    }
}

}  // namespace standin
