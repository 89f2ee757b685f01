// Fuzz target: the argument vector that dosdigest's start-up builds, over the
// stand-in PC. The input is a command line (the PSP's command tail, or CMDLINE)
// and up to four response files; a model written here from the rules (white
// space, quotes (a single one only where an argument begins), backslash before
// a quote, a zero byte ending an argument's text, CMDLINE only when its
// arguments begin with the tail, "@" files read in turn but never one
// already being read and at most so many in all, patterns over a small fixed
// tree, each name once) must give the same arguments byte for byte. So the
// build terminates and every byte of the source is accounted for: in an
// argument, or a separator, a quote, or an escape.
//
// Input: byte 0 bit 0 puts the command line in CMDLINE, beside a full tail
// when bit 1 is set and a short one when not (the tail is taken). The full
// tail is the first 126 characters of CMDLINE's arguments, as a shell makes
// it (padded with T when they are shorter); bit 2 changes its last byte, as
// a tail beside a parent's CMDLINE. Then segments split at each pair of zero
// bytes: the command line, then the files R0 to R3.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos/argument_vector.h"
#include "platform/dos/test_hooks.h"
#include "platform/services.h"
#include "standin/dos/pc.h"

namespace {

struct Argument {
    std::string text;
    bool quoted;
};

constexpr int response_files = 4;

// The fixed tree that patterns are matched against (besides R0 to R3).
const char* const tree_files[] = {"a.bin", "B.BIN", "ab", "c.txt", "sub/d.bin", "sub/deep/E.BIN", "sub/deep/f.txt"};
const char* const tree_directories[] = {"sub", "sub/deep", "empty.bin"};

std::string shown(const std::string& text)
{
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        }
    }
    return out;
}

[[noreturn]] void fail(const std::string& what, const std::vector<Argument>& model,
                       const std::vector<std::string>& side)
{
    std::fprintf(stderr, "dos arguments: %s\n  model:", what.c_str());
    for (const Argument& a : model) std::fprintf(stderr, " [%s]", shown(a.text).c_str());
    std::fprintf(stderr, "\n  side: ");
    for (const std::string& s : side) std::fprintf(stderr, " [%s]", shown(s).c_str());
    std::fprintf(stderr, "\n");
    std::abort();
}

bool white(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// The model folds case itself, apart from the side's ascii_upper on purpose:
// it is the oracle the side is checked against.
char fold(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool separator(char c)
{
    return c == '/' || c == '\\';
}

// ---- Splitting.

std::vector<Argument> split(const std::string& text)
{
    std::vector<Argument> out;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && white(text[i])) ++i;
        if (i == text.size()) return out;
        Argument argument{"", false};
        char open = 0;
        const std::size_t start = i;
        std::string kept;  // every byte of the argument's text, the zero byte and after included
        while (i < text.size()) {
            char c = text[i];
            bool escaped_quote = c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\'');
            if (escaped_quote) {
                kept += text[i + 1];
                i += 2;
            } else if (open != 0) {
                if (c == open) {
                    open = 0;
                } else {
                    kept += c;
                }
                ++i;
            } else if (c == '"' || (c == '\'' && i == start)) {
                open = c;
                argument.quoted = true;
                ++i;
            } else if (white(c)) {
                break;
            } else {
                kept += c;
                ++i;
            }
        }
        argument.text = kept.substr(0, kept.find('\0'));
        out.push_back(argument);
    }
}

// ---- Names: which ones the model can vouch for.

// A name that could reach outside the tree (a drive, the root, a parent) is
// not followed: the input is skipped.
// An empty component after nothing but "..." levels starts the path at the root
// when those levels are taken as none.
bool stays_inside(const std::string& name)
{
    if (name.find(':') != std::string::npos) return false;
    if (!name.empty() && separator(name[0])) return false;
    bool only_any_levels = true;
    std::size_t at = 0;
    while (at <= name.size()) {
        std::size_t end = at;
        while (end < name.size() && !separator(name[end])) ++end;
        std::string component = name.substr(at, end - at);
        if (component == "..") return false;
        if (component.empty() && only_any_levels && end < name.size()) return false;
        only_any_levels = only_any_levels && component == "...";
        at = end + 1;
    }
    return true;
}

// What DOS is handed for a name: ASCIZ, so up to the first zero byte; a name
// that does not fit the transfer buffer's name room is never handed over.
bool dos_name(const std::string& name, std::string& handed)
{
    if (name.size() >= 0x200) return false;
    handed = name.substr(0, name.find('\0'));
    if (handed.size() > 260) handed.resize(260);  // what the stand-in's DOS reads of it
    return true;
}

bool read_whole(const std::string& name, std::string& contents)
{
    std::string handed;
    if (!dos_name(name, handed)) return false;
    std::string path;
    bool found = false;
    if (!standin::resolve_name(handed, path, found) || !found) return false;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    std::ifstream file(path, std::ios::binary);
    contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!contents.empty() && contents.back() == '\x1A') contents.pop_back();
    return true;
}

bool same_name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = separator(a[i]) ? '\\' : fold(a[i]);
        char y = separator(b[i]) ? '\\' : fold(b[i]);
        if (x != y) return false;
    }
    return true;
}

// ---- Patterns.

struct Component {
    std::string text;
    char separator_after;  // 0 for the last
};

std::vector<Component> components_of(const std::string& pattern)
{
    std::vector<Component> out;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = at;
        while (end < pattern.size() && !separator(pattern[end])) ++end;
        bool last = end == pattern.size();
        out.push_back({pattern.substr(at, end - at), last ? char{0} : pattern[end]});
        if (last) return out;
        at = end + 1;
    }
}

// Where "[" at i closes: a "]" in the same component, at least one byte later.
std::size_t list_close(const std::string& text, std::size_t i)
{
    for (std::size_t j = i + 2; j < text.size(); ++j) {
        if (text[j] == ']') return j;
    }
    return std::string::npos;
}

bool wild(const std::string& component)
{
    for (std::size_t i = 0; i < component.size(); ++i) {
        char c = component[i];
        if (c == '*' || c == '?') return true;
        if (c == '[' && list_close(component, i) != std::string::npos) return true;
    }
    return false;
}

bool any_levels(const Component& component)
{
    return component.text == "...";
}

bool is_pattern(const std::string& text)
{
    std::vector<Component> parts = components_of(text);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (wild(parts[i].text) || (any_levels(parts[i]) && i + 1 < parts.size())) return true;
    }
    return false;
}

bool in_list(const std::string& list, char c)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i + 2 < list.size() && list[i + 1] == '-') {
            auto low = static_cast<unsigned char>(fold(list[i]));
            auto high = static_cast<unsigned char>(fold(list[i + 2]));
            auto byte = static_cast<unsigned char>(c);
            if (byte >= low && byte <= high) return true;
            i += 2;
        } else if (fold(list[i]) == c) {
            return true;
        }
    }
    return false;
}

// Over the pattern and the name, which prefixes match: "*" any run, "?" one
// byte, "[..]" one of a list, anything else itself without regard to case.
bool glob(const std::string& p, const std::string& n)
{
    // can[j]: the pattern up to here matches n's first j bytes.
    std::vector<bool> can(n.size() + 1, false);
    can[0] = true;
    for (std::size_t i = 0; i < p.size();) {
        std::vector<bool> next(n.size() + 1, false);
        std::size_t step = 1;
        if (p[i] == '*') {
            bool any = false;
            for (std::size_t j = 0; j <= n.size(); ++j) {
                any = any || can[j];
                next[j] = any;
            }
        } else {
            std::size_t close = p[i] == '[' ? list_close(p, i) : std::string::npos;
            for (std::size_t j = 0; j < n.size(); ++j) {
                if (!can[j]) continue;
                char c = fold(n[j]);
                bool one = p[i] == '?' || (close != std::string::npos ? in_list(p.substr(i + 1, close - i - 1), c)
                                                                      : fold(p[i]) == c);
                if (one) next[j + 1] = true;
            }
            if (close != std::string::npos) step = close - i + 1;
        }
        can.swap(next);
        i += step;
    }
    return can[n.size()];
}

bool component_matches(const std::string& pattern, const std::string& name)
{
    if (glob(pattern, name)) return true;
    // "NAME.*" also takes a name without extension, as on DOS.
    bool any_extension = pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0;
    return any_extension && name.find('.') == std::string::npos &&
           glob(pattern.substr(0, pattern.size() - 2), name);
}

struct Entry {
    std::string name;  // as the host spells it
    bool directory;
};

// A directory of the tree as DOS lists it: no "." or "..", names up to 12 bytes.
std::vector<Entry> listing(const std::string& host_directory)
{
    std::vector<Entry> out;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(host_directory.empty() ? "." : host_directory, error)) {
        std::string name = item.path().filename().string();
        if (name.size() > 12) continue;
        out.push_back({name, item.is_directory()});
    }
    return out;
}

// The host directory that a literal component names below host_directory.
bool literal_directory(const std::string& host_directory, const std::string& literal, std::string& below)
{
    if (literal.empty() || literal == ".") {
        below = host_directory;
        return true;
    }
    for (const Entry& entry : listing(host_directory)) {
        if (entry.directory && same_name(entry.name, literal)) {
            below = host_directory.empty() ? entry.name : host_directory + "/" + entry.name;
            return true;
        }
    }
    return false;
}

void expand(const std::vector<Component>& parts, std::size_t index, const std::string& written,
            const std::string& host_directory, std::vector<std::string>& found)
{
    if (written.size() > 255) return;  // the side follows no longer paths
    const Component& part = parts[index];
    bool last = index + 1 == parts.size();
    auto below = [&](const std::string& name) { return host_directory.empty() ? name : host_directory + "/" + name; };
    if (any_levels(part)) {
        if (last) return;
        expand(parts, index + 1, written, host_directory, found);
        for (const Entry& entry : listing(host_directory)) {
            if (!entry.directory) continue;
            expand(parts, index, written + entry.name + part.separator_after, below(entry.name), found);
        }
        return;
    }
    if (last) {
        for (const Entry& entry : listing(host_directory)) {
            if (!entry.directory && component_matches(part.text, entry.name)) found.push_back(written + entry.name);
        }
        return;
    }
    if (wild(part.text)) {
        for (const Entry& entry : listing(host_directory)) {
            if (!entry.directory || !component_matches(part.text, entry.name)) continue;
            expand(parts, index + 1, written + entry.name + part.separator_after, below(entry.name), found);
        }
        return;
    }
    std::string next;
    if (!literal_directory(host_directory, part.text, next)) return;
    expand(parts, index + 1, written + part.text + part.separator_after, next, found);
}

// ---- The whole vector.

struct Model {
    std::vector<std::string> chain;  // response files being read, outermost first
    std::vector<Argument> before_patterns;
    std::uint32_t reads = 0;  // response files read in all
    bool skip = false;  // the input leaves what the model vouches for
};

void add_text(Model& model, const std::string& text);

void add_argument(Model& model, const Argument& argument)
{
    if (model.skip) return;
    if (!argument.quoted && !argument.text.empty() && argument.text[0] == '@') {
        std::string name = argument.text.substr(1);
        bool being_read = std::any_of(model.chain.begin(), model.chain.end(),
                                      [&](const std::string& other) { return same_name(other, name); });
        // At most so many files in all, however deep: the spellings of one file
        // are told apart, so only the total bounds how often it is read.
        if (model.reads < dos::most_response_files &&
            !being_read) {
            if (!stays_inside(name)) {
                model.skip = true;
                return;
            }
            std::string contents;
            if (read_whole(name, contents)) {
                model.reads += 1;
                model.chain.push_back(name);
                add_text(model, contents);
                model.chain.pop_back();
                return;
            }
        }
    }
    model.before_patterns.push_back(argument);
}

void add_text(Model& model, const std::string& text)
{
    for (const Argument& argument : split(text)) add_argument(model, argument);
}

// After the program's name at the start of CMDLINE (quoted or not).
std::size_t past_program_name(const std::string& line)
{
    std::size_t at = 0;
    while (at < line.size() && white(line[at])) ++at;
    if (at < line.size() && line[at] == '"') {
        std::size_t close = line.find('"', at + 1);
        at = close == std::string::npos ? line.size() : close + 1;
    }
    while (at < line.size() && !white(line[at])) ++at;
    return at;
}

std::string without_leading_white(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && white(text[at])) ++at;
    return text.substr(at);
}

// CMDLINE's arguments stand for the line when they begin with the full tail.
bool continues(const std::string& arguments, const std::string& tail)
{
    std::string a = without_leading_white(arguments);
    std::string t = without_leading_white(tail);
    return a.compare(0, t.size(), t) == 0 && a.size() >= t.size();
}

bool model_vector(const std::string& line, const std::string& tail, std::vector<Argument>& out)
{
    Model model;
    std::string value = line.substr(0, line.find('\0'));  // an environment string
    std::string arguments = value.substr(past_program_name(value));
    if (tail.size() == 126 && continues(arguments, tail)) {
        add_text(model, arguments);
    } else if (!tail.empty()) {
        add_text(model, tail);
    } else {
        add_text(model, line.substr(0, 126));
    }
    if (model.skip) return false;
    for (const Argument& argument : model.before_patterns) {
        bool wild_anywhere = argument.text.find_first_of("*?[") != std::string::npos ||
                             argument.text.find("...") != std::string::npos;
        // DOS takes a name up to a zero byte: the listing of a pattern with one
        // is DOS's business, not the model's.
        bool zero = argument.text.find('\0') != std::string::npos;
        if (!argument.quoted && wild_anywhere && (zero || !stays_inside(argument.text))) return false;
        if (!argument.quoted && is_pattern(argument.text)) {
            std::vector<std::string> found;
            expand(components_of(argument.text), 0, "", "", found);
            std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
                return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                });
            });
            found.erase(std::unique(found.begin(), found.end()), found.end());
            for (const std::string& name : found) out.push_back({name, false});
            if (!found.empty()) continue;
        }
        out.push_back(argument);
    }
    return true;
}

// The tree lives in a directory of its own; each input runs there and goes
// back to where the fuzzer was, whose paths may be relative.
const std::string& tree()
{
    static std::string directory;
    if (!directory.empty()) return directory;
    directory = (std::filesystem::temp_directory_path() / "dos-arguments-fuzz-XXXXXX").string();
    if (mkdtemp(directory.data()) == nullptr) std::abort();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    });
    for (const char* name : tree_directories) std::filesystem::create_directories(directory + "/" + name);
    for (const char* name : tree_files) std::ofstream(directory + "/" + name, std::ios::binary) << "x";
    return directory;
}

struct InTree {
    std::filesystem::path previous = std::filesystem::current_path();
    InTree() { std::filesystem::current_path(tree()); }
    ~InTree() { std::filesystem::current_path(previous); }
};

std::vector<std::string> segments(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && i + 1 < size && data[i + 1] == 0 && out.size() <= response_files) {
            out.emplace_back();
            ++i;
        } else {
            out.back().push_back(static_cast<char>(data[i]));
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 4096) return 0;
    InTree in_tree;
    const bool in_cmdline = (data[0] & 1) != 0;
    const bool tail_full = (data[0] & 2) != 0;
    const bool tail_stale = (data[0] & 4) != 0;
    std::vector<std::string> parts = segments(data + 1, size - 1);
    // What the tail holds beside CMDLINE: 126 characters, or a short line.
    std::string beside_cmdline = " T";
    if (in_cmdline && tail_full) {
        std::string value = parts[0].substr(0, parts[0].find('\0'));
        beside_cmdline = (value.substr(past_program_name(value)) + std::string(126, 'T')).substr(0, 126);
        if (tail_stale) beside_cmdline[125] = static_cast<char>(beside_cmdline[125] ^ 1);
    }
    for (int i = 0; i < response_files; ++i) {
        std::string name = "r" + std::to_string(i);
        if (static_cast<std::size_t>(i + 1) < parts.size()) {
            std::ofstream(name, std::ios::binary | std::ios::trunc) << parts[i + 1];
        } else {
            std::remove(name.c_str());
        }
    }

    std::vector<Argument> model;
    // The model's source: CMDLINE beside a tail, or a tail alone (given as the line, no tail beside).
    bool modelled = in_cmdline ? model_vector(parts[0], beside_cmdline, model) : model_vector(parts[0], "", model);
    if (!modelled) return 0;

    standin::reset();
    if (in_cmdline) {
        standin::set_environment({"PATH=C:\\", "CMDLINE=" + parts[0]});
        standin::pc().command_tail = beside_cmdline;
    } else {
        standin::pc().command_tail = parts[0];
    }
    dos::build_argument_vector();
    std::vector<std::string> side;
    for (std::uint32_t i = 1; i <= dos::argument_count(); ++i) {
        Text text = platform::argument_text(i);
        side.emplace_back(text.data(), text.length());
    }

    if (side.size() != model.size()) fail("a different number of arguments", model, side);
    for (std::size_t i = 0; i < side.size(); ++i) {
        if (side[i] != model[i].text) fail("argument " + std::to_string(i + 1) + " differs", model, side);
    }
    if (!platform::argument_text(dos::argument_count() + 1).empty()) fail("an argument past the last", model, side);
    return 0;
}
