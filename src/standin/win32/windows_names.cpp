// The Windows name rules of the msvcrt stand-in, as Wine shows them for the
// names windigest opens: all of it lexical, no file system involved.
#include "standin/win32/windows_names.h"

#include <cstring>

#include "text/text.h"

namespace standin {
namespace {

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

bool is_refused(char c)
{
    auto byte = static_cast<unsigned char>(c);
    return (byte >= 1 && byte <= 31) || std::strchr("*?|<>\"", c) != nullptr;
}

bool only_blanks(const std::string& text)
{
    return text.find_first_not_of(' ') == std::string::npos;
}

// "X:" at the start names a drive, whatever X is; C: is the only one here.
bool take_drive(const std::string& name, std::string& rest, bool& known_drive)
{
    known_drive = true;
    rest = name;
    if (name.size() < 2 || name[1] != ':') return false;
    known_drive = ascii_upper(name[0]) == 'C';
    rest = name.substr(2);
    return true;
}

std::vector<std::string> split_parts(const std::string& rest, bool from_root)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !is_separator(rest[end])) ++end;
        std::string part = rest.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part != "..") {
            parts.push_back(part);
        } else if (!parts.empty() && parts.back() != "..") {
            parts.pop_back();  // Windows goes up by the name, not by the disk
        } else if (!from_root) {
            parts.push_back(part);  // above the current directory: the disk decides
        }
    }
    return parts;
}

bool is_parent_reference(const std::string& part)
{
    return part == "..";
}

// A directory part loses one trailing dot ("SUB." is SUB, "SUB.." stays).
void drop_single_dot(std::string& part)
{
    std::size_t n = part.size();
    if (n >= 2 && part[n - 1] == '.' && part[n - 2] != '.') part.pop_back();
}

// The last part loses every trailing dot and blank ("OUT.TXT. ." is OUT.TXT).
void drop_trailing_dots_and_blanks(std::string& part)
{
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
}

}  // namespace

Device device_named(const std::string& part)
{
    std::string base = part.substr(0, part.find_first_of(".:"));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = ascii_upper(c);
    if (base == "NUL") return Device::null;
    if (base == "CON" || base == "CONIN$" || base == "CONOUT$") return Device::console;
    if (base == "AUX" || base == "PRN") return Device::port;
    if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
        base[3] >= '1' && base[3] <= '9') {
        return Device::port;
    }
    return Device::none;
}

WindowsName read_windows_name(const std::string& name)
{
    WindowsName result;
    if (only_blanks(name)) return result;
    for (char c : name) {
        if (is_refused(c)) {
            result.form = NameForm::refused;
            return result;
        }
    }
    std::string rest;
    bool known_drive = true;
    bool has_drive = take_drive(name, rest, known_drive);
    if (!known_drive || (!has_drive && rest.size() >= 2 && is_separator(rest[0]) && is_separator(rest[1]))) {
        result.form = NameForm::unreachable;
        return result;
    }
    result.form = NameForm::path;
    result.from_root = !rest.empty() && is_separator(rest[0]);
    result.ends_in_separator = !rest.empty() && is_separator(rest.back());
    result.parts = split_parts(rest, result.from_root);

    std::size_t directories = result.parts.size();
    if (!result.ends_in_separator && directories > 0) directories -= 1;
    for (std::size_t i = 0; i < directories; ++i) {
        if (!is_parent_reference(result.parts[i])) drop_single_dot(result.parts[i]);
    }
    if (directories < result.parts.size() && !is_parent_reference(result.parts.back())) {
        drop_trailing_dots_and_blanks(result.parts.back());
        if (result.parts.back().empty()) {
            result.parts.pop_back();  // "..." and "SUB\. ." name the directory itself
        } else {
            result.device = device_named(result.parts.back());
        }
    }
    return result;
}

}  // namespace standin
