// Building the argument vector: the source text, split; each unquoted "@name"
// replaced by what the file holds (read in turn, never a file that is already
// being read, so a file that names itself ends, and never a device); each
// unquoted pattern replaced by the names it matches.
#include "platform/dos/argument_vector.h"

#include "platform/dos/argument_memory.h"
#include "platform/dos/command_split.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/machine.h"
#include "platform/dos/test_hooks.h"
#include "platform/dos/wildcards.h"
#include "platform/services.h"
#include "text/text.h"

namespace dos {
namespace {

constexpr char control_z = 0x1A;
constexpr char fallback_program_name[] = "DOSDIGEST";

// Entry 0 is the program's name.
TextList arguments{};

// The response files being read, outermost first. Nesting has no limit of its
// own: every level is a file read, so the bound on files read in all bounds it.
struct ResponseChain {
    const char* names[most_response_files];
    std::uint32_t lengths[most_response_files];
    std::uint32_t depth;
    std::uint32_t files_read;  // in all, for most_response_files
};

bool same_name(const char* a, std::uint32_t length_a, const char* b, std::uint32_t length_b)
{
    if (length_a != length_b) return false;
    for (std::uint32_t i = 0; i < length_a; ++i) {
        auto x = ascii_upper(static_cast<std::uint8_t>(a[i] == '/' ? '\\' : a[i]));
        auto y = ascii_upper(static_cast<std::uint8_t>(b[i] == '/' ? '\\' : b[i]));
        if (x != y) return false;
    }
    return true;
}

bool is_being_read(const ResponseChain& chain, const char* name, std::uint32_t length)
{
    for (std::uint32_t i = 0; i < chain.depth; ++i) {
        if (same_name(chain.names[i], chain.lengths[i], name, length)) return true;
    }
    return false;
}

// A character device (NUL, CLOCK$, CON) has no end to read to: reading one
// would fill memory, or wait for the keyboard. Only what DOS calls a file is read.
bool is_disk_file(std::uint16_t handle)
{
    std::uint16_t information = 0;
    return dos_device_information(handle, information).ok && (information & device_is_character) == 0;
}

// The whole file into contents; false when it cannot be opened or is a
// device. A read error keeps what came before it.
bool read_response_file(const char* name, std::uint32_t length, Bytes& contents)
{
    std::uint16_t handle = 0;
    if (!dos_open(name, length, access_read, handle).ok) return false;
    if (!is_disk_file(handle)) {
        dos_close(handle);
        return false;
    }
    for (;;) {
        std::uint32_t done = 0;
        if (!dos_read(handle, transfer_size(), done).ok || done == 0) break;
        transfer_read(0, contents.extend(done), done);
    }
    dos_close(handle);
    if (contents.length != 0 && contents.data[contents.length - 1] == control_z) contents.length -= 1;
    return true;
}

void add_text(const char* text, std::uint32_t length, ResponseChain& chain);

void add_argument(const char* argument, std::uint32_t length, bool quoted, ResponseChain& chain)
{
    if (!quoted && length != 0 && argument[0] == '@') {
        const char* name = argument + 1;
        std::uint32_t name_length = length - 1;
        bool may_read = chain.files_read < most_response_files && !is_being_read(chain, name, name_length);
        Bytes contents{};
        if (may_read && read_response_file(name, name_length, contents)) {
            chain.files_read += 1;
            chain.names[chain.depth] = name;
            chain.lengths[chain.depth] = name_length;
            chain.depth += 1;
            add_text(contents.data, contents.length, chain);
            chain.depth -= 1;
            contents.release();
            return;
        }
        contents.release();
    }
    if (!quoted && is_pattern(argument, length) && expand_pattern(argument, length, arguments) != 0) return;
    arguments.add(argument, length, quoted);
}

void add_text(const char* text, std::uint32_t length, ResponseChain& chain)
{
    SplitCursor cursor{text, length, 0};
    Bytes argument{};
    bool quoted = false;
    while (next_argument(cursor, argument, quoted)) add_argument(argument.data, argument.length, quoted, chain);
    argument.release();
}

// CMDLINE's value, or nullptr when the environment has none.
const char* cmdline_value()
{
    static constexpr char name[] = "CMDLINE=";
    for (const char* entry = environment(); entry != nullptr && *entry != 0;
         entry += zero_terminated_length(entry) + 1) {
        std::uint32_t i = 0;
        while (name[i] != 0 && entry[i] == name[i]) ++i;
        if (name[i] == 0) return entry + i;
    }
    return nullptr;
}

// Where the program's name at the start of a command line ends (it may be quoted).
std::uint32_t program_name_end(const char* line, std::uint32_t length, std::uint32_t& start)
{
    start = 0;
    while (start < length && is_white_space(line[start])) ++start;
    std::uint32_t end = start;
    if (end < length && line[end] == '"') {
        ++end;
        while (end < length && line[end] != '"') ++end;
        if (end < length) ++end;
    }
    while (end < length && !is_white_space(line[end])) ++end;
    return end;
}

// Whether the arguments of CMDLINE (the text after the program's name) begin
// with the tail's text, white space at the start of each aside: if not, the
// CMDLINE is another command's, left by a parent shell.
bool continues_tail(const char* after_name, std::uint32_t length, const char* tail, std::uint32_t tail_length)
{
    std::uint32_t a = 0;
    std::uint32_t t = 0;
    while (a < length && is_white_space(after_name[a])) ++a;
    while (t < tail_length && is_white_space(tail[t])) ++t;
    if (length - a < tail_length - t) return false;
    for (; t < tail_length; ++t, ++a) {
        if (after_name[a] != tail[t]) return false;
    }
    return true;
}

}  // namespace

void build_argument_vector()
{
    arguments.release();
    ResponseChain chain{};
    char tail[longest_command_tail + 1];
    std::uint8_t length = command_tail(tail);
    // Only a full tail (126 characters, or the length byte 127 that shells
    // passing long lines leave, which the machine gives as 126) may be cut:
    // then CMDLINE holds the whole line. Any other tail is the whole line,
    // and a CMDLINE beside it was left by a parent shell; so is one beside a
    // full tail whose arguments do not begin with the tail (a shell that sets
    // no CMDLINE of its own passed the line whole, or cut it).
    const char* cmdline = length == longest_command_tail ? cmdline_value() : nullptr;
    auto cmdline_length = static_cast<std::uint32_t>(cmdline != nullptr ? zero_terminated_length(cmdline) : 0);
    std::uint32_t start = 0;
    std::uint32_t end = program_name_end(cmdline, cmdline_length, start);
    if (cmdline != nullptr && continues_tail(cmdline + end, cmdline_length - end, tail, length)) {
        if (end > start) {
            arguments.add(cmdline + start, end - start, false);
        } else {
            arguments.add(fallback_program_name, sizeof fallback_program_name - 1, false);
        }
        add_text(cmdline + end, cmdline_length - end, chain);
        return;
    }
    arguments.add(fallback_program_name, sizeof fallback_program_name - 1, false);
    add_text(tail, length, chain);
}

// For tests only (test_hooks.h): arguments after the program's name;
// argument_text cannot tell an empty argument from none.
std::uint32_t argument_count()
{
    return arguments.count == 0 ? 0 : arguments.count - 1;
}

}  // namespace dos

Text platform::argument_text(std::uint32_t index)
{
    if (index >= dos::arguments.count) return Text();
    return Text(dos::arguments.bytes(index), dos::arguments.length(index));
}
