// Pattern expansion over DOS find-first/find-next. Each directory is listed
// whole before anything else is looked up, since every DOS call shares the
// transfer buffer that holds the find record.
#include "platform/dos/wildcards.h"

#include "platform/dos/bytes.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/machine.h"
#include "text/text.h"

namespace dos {
namespace {

// Deeper paths are not followed: DOS names are far shorter, and it bounds the
// walk even where directories loop. DOS refuses a search of a directory this
// deep already (a whole name fits 128 bytes), so no run on DOS reaches it.
constexpr std::uint32_t longest_path = 255;

bool is_separator(char byte)
{
    return byte == '\\' || byte == '/';
}

struct Component {
    const char* text;
    std::uint32_t length;
    char separator;  // the one written after it; 0 for the last
};

bool is_any_levels(const Component& component)
{
    return component.length == 3 && component.text[0] == '.' && component.text[1] == '.' &&
           component.text[2] == '.';
}

// Where a list that opens at text[at] ("[") closes, or 0 when it does not.
std::uint32_t list_end(const char* text, std::uint32_t length, std::uint32_t at)
{
    for (std::uint32_t i = at + 1; i < length; ++i) {
        if (is_separator(text[i])) return 0;
        if (text[i] == ']' && i > at + 1) return i;
    }
    return 0;
}

bool has_wildcard(const char* text, std::uint32_t length)
{
    for (std::uint32_t i = 0; i < length; ++i) {
        if (text[i] == '*' || text[i] == '?') return true;
        if (text[i] == '[' && list_end(text, length, i) != 0) return true;
    }
    return false;
}

bool in_list(const char* list, std::uint32_t length, std::uint8_t byte)
{
    for (std::uint32_t i = 0; i < length; ++i) {
        std::uint8_t low = ascii_upper(static_cast<std::uint8_t>(list[i]));
        if (i + 2 < length && list[i + 1] == '-') {
            std::uint8_t high = ascii_upper(static_cast<std::uint8_t>(list[i + 2]));
            if (byte >= low && byte <= high) return true;
            i += 2;
        } else if (byte == low) {
            return true;
        }
    }
    return false;
}

// The pattern after its fixed start (a drive and a root), broken at its separators.
struct Pattern {
    Component* components;
    std::uint32_t count;
};

struct Walk {
    Pattern pattern;
    TextList& into;
};

void list_directory(const Bytes& path, bool directories, TextList& names)
{
    Bytes search{};
    search.append(path.data, path.length);
    search.append("*.*", 3);
    std::uint16_t attributes = directories ? attribute_directory : 0;
    DosResult result = dos_find_first(search.data, search.length, attributes);
    search.release();
    while (result.ok) {
        char record[find_record_size];
        transfer_read(transfer_find_offset, record, find_record_size);
        std::uint32_t length = 0;
        while (length + 1 < find_name_room && record[find_name_at + length] != 0) ++length;
        const char* name = record + find_name_at;
        bool is_directory = (static_cast<std::uint8_t>(record[find_attribute_at]) & attribute_directory) != 0;
        bool dots = (length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.');
        if (!dots && is_directory == directories) names.add(name, length, false);
        result = dos_find_next();
    }
}

void walk(Walk& walk_state, std::uint32_t index, Bytes& path);

// Goes on at component next below every directory of path that matches only
// (every directory when only is nullptr).
void walk_below(Walk& walk_state, const Component* only, char separator, std::uint32_t next, Bytes& path)
{
    TextList directories{};
    list_directory(path, true, directories);
    std::uint32_t kept = path.length;
    for (std::uint32_t i = 0; i < directories.count; ++i) {
        const char* name = directories.bytes(i);
        std::uint32_t length = directories.length(i);
        if (only != nullptr && !matches_component(only->text, only->length, name, length)) continue;
        path.append(name, length);
        path.append_byte(separator);
        walk(walk_state, next, path);
        path.length = kept;
    }
    directories.release();
}

void walk(Walk& walk_state, std::uint32_t index, Bytes& path)
{
    if (path.length > longest_path) return;
    const Pattern& pattern = walk_state.pattern;
    const Component& component = pattern.components[index];
    bool last = index + 1 == pattern.count;
    std::uint32_t kept = path.length;

    if (is_any_levels(component)) {
        if (last) return;  // "..." with nothing after it names nothing
        walk(walk_state, index + 1, path);
        walk_below(walk_state, nullptr, component.separator, index, path);
        return;
    }
    if (last) {
        TextList files{};
        list_directory(path, false, files);
        for (std::uint32_t i = 0; i < files.count; ++i) {
            if (!matches_component(component.text, component.length, files.bytes(i), files.length(i))) continue;
            path.append(files.bytes(i), files.length(i));
            walk_state.into.add(path.data, path.length, false);
            path.length = kept;
        }
        files.release();
        return;
    }
    if (has_wildcard(component.text, component.length)) {
        walk_below(walk_state, &component, component.separator, index + 1, path);
        return;
    }
    path.append(component.text, component.length);
    path.append_byte(component.separator);
    walk(walk_state, index + 1, path);
    path.length = kept;
}

// The fixed start: a drive ("C:") and then a separator for the root.
std::uint32_t fixed_start(const char* text, std::uint32_t length)
{
    std::uint32_t start = 0;
    std::uint8_t letter = ascii_upper(static_cast<std::uint8_t>(length > 0 ? text[0] : 0));
    if (length >= 2 && text[1] == ':' && letter >= 'A' && letter <= 'Z') start = 2;
    if (start < length && is_separator(text[start])) ++start;
    return start;
}

// Calls visit(component, last) for each component after the fixed start.
template <typename Visit>
void for_each_component(const char* text, std::uint32_t length, Visit visit)
{
    std::uint32_t at = fixed_start(text, length);
    for (;;) {
        std::uint32_t end = at;
        while (end < length && !is_separator(text[end])) ++end;
        bool last = end == length;
        visit(Component{text + at, end - at, last ? char{0} : text[end]}, last);
        if (last) return;
        at = end + 1;
    }
}

// dosdigest's own rules ("[...]" lists among them). windigest's names come
// expanded by msvcrt under the platform's rules, which its stand-in models
// apart (standin/win32/file_names.cpp): two rule sets, not one written twice.
bool matches_from(const char* pattern, std::uint32_t pattern_length, const char* name, std::uint32_t name_length)
{
    std::uint32_t p = 0;
    std::uint32_t n = 0;
    bool starred = false;
    std::uint32_t star_p = 0;
    std::uint32_t star_n = 0;
    while (n < name_length) {
        if (p < pattern_length) {
            char wanted = pattern[p];
            std::uint8_t byte = ascii_upper(static_cast<std::uint8_t>(name[n]));
            if (wanted == '*') {
                starred = true;
                star_p = ++p;
                star_n = n;
                continue;
            }
            std::uint32_t close = wanted == '[' ? list_end(pattern, pattern_length, p) : 0;
            bool one = wanted == '?' ||
                       (close != 0 ? in_list(pattern + p + 1, close - p - 1, byte)
                                   : ascii_upper(static_cast<std::uint8_t>(wanted)) == byte);
            if (one) {
                p = close != 0 ? close + 1 : p + 1;
                ++n;
                continue;
            }
        }
        // A mismatch: let the last "*" take one more character.
        if (!starred) return false;
        p = star_p;
        n = ++star_n;
    }
    while (p < pattern_length && pattern[p] == '*') ++p;
    return p == pattern_length;
}

}  // namespace

bool is_pattern(const char* text, std::uint32_t length)
{
    bool found = false;
    for_each_component(text, length, [&](const Component& component, bool last) {
        if (has_wildcard(component.text, component.length) || (is_any_levels(component) && !last)) found = true;
    });
    return found;
}

bool matches_component(const char* pattern, std::uint32_t pattern_length, const char* name,
                       std::uint32_t name_length)
{
    if (matches_from(pattern, pattern_length, name, name_length)) return true;
    // As on DOS, "NAME.*" also takes a name without any extension.
    bool any_extension = pattern_length >= 2 && pattern[pattern_length - 2] == '.' && pattern[pattern_length - 1] == '*';
    if (!any_extension) return false;
    for (std::uint32_t i = 0; i < name_length; ++i) {
        if (name[i] == '.') return false;
    }
    return matches_from(pattern, pattern_length - 2, name, name_length);
}

std::uint32_t expand_pattern(const char* pattern, std::uint32_t length, TextList& into)
{
    std::uint32_t count = 0;
    for_each_component(pattern, length, [&](const Component&, bool) { ++count; });
    auto* components = static_cast<Component*>(allocate_memory(count * static_cast<std::uint32_t>(sizeof(Component))));
    if (components == nullptr) out_of_argument_memory();
    std::uint32_t filled = 0;
    for_each_component(pattern, length, [&](const Component& component, bool) { components[filled++] = component; });

    std::uint32_t start = fixed_start(pattern, length);
    Walk walk_state{Pattern{components, count}, into};
    std::uint32_t first = into.count;
    Bytes path{};
    path.append(pattern, start);
    walk(walk_state, 0, path);
    path.release();
    free_memory(components);
    // Two "..." levels reach a name once for every way of sharing its
    // directories between them; the vector holds each name once.
    into.sort_from(first);
    into.drop_repeats_from(first);
    return into.count - first;
}

}  // namespace dos
