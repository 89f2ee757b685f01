// The PSP command tail and the environment, built from the host's command
// line the way DOS hands them to a program.
#include <cstring>
#include <string_view>

#include "standin/dos/pc.h"

namespace standin {
namespace {

constexpr std::size_t longest_tail = dos::longest_command_tail;

bool is_white_space(char byte)
{
    return byte == ' ' || (byte >= 9 && byte <= 13);
}

// An apostrophe is an ordinary character inside an argument, as typed:
// IT'S.TXT goes unquoted. It needs quotes where it starts the argument or
// where a backslash before it would make the pair one apostrophe.
bool needs_quotes(const std::string& argument)
{
    if (argument.empty() || argument[0] == '\'') return true;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        char byte = argument[i];
        if (is_white_space(byte) || byte == '"') return true;
        if (byte == '\'' && argument[i - 1] == '\\') return true;
    }
    return false;
}

// A view, not a string: the host's entries are looked at where they are.
bool is_named(std::string_view entry, std::string_view name)
{
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
}

}  // namespace

// Inside double quotes each quote character is written as backslash and quote,
// and a backslash before a quote as two backslashes and the quote; backslashes
// at the very end go behind the closing quote, where they cannot escape it.
// Patterns and "@" are left as they are: expanding them is the side's work.
std::string quote_argument(const std::string& argument)
{
    if (!needs_quotes(argument)) return argument;
    std::size_t end = argument.size();
    while (end > 0 && argument[end - 1] == '\\') --end;
    std::string quoted = "\"";
    for (std::size_t i = 0; i < end; ++i) {
        char byte = argument[i];
        if (byte == '"' || byte == '\'') quoted += '\\';
        quoted += byte;
    }
    quoted += '"';
    quoted.append(argument, end, std::string::npos);
    return quoted;
}

void set_arguments(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments) line.append(" ").append(quote_argument(argument));
    Pc& machine = pc();
    if (line.size() < longest_tail || machine.switches.shell_sets_no_cmdline) {
        // The line fits with room to spare, or the shell knows no CMDLINE
        // (and cuts a long line to the tail): it leaves the environment as it
        // is, a CMDLINE of a parent shell's included.
        if (line.size() > longest_tail) line.resize(longest_tail);
        machine.command_tail = line;
        return;
    }
    // A full tail may be cut, so the program looks for CMDLINE beside it: the
    // tail holds what fits, and CMDLINE the whole line (program name first)
    // in place of any CMDLINE from before.
    machine.command_tail = line.substr(0, longest_tail);
    std::string environment;
    for (const char* entry = machine.environment.data(); *entry != 0; entry += std::strlen(entry) + 1) {
        if (!is_named(entry, "CMDLINE")) environment.append(entry).push_back('\0');
    }
    bool spaced = program.find_first_of(" \t") != std::string::npos;
    environment.append("CMDLINE=");
    if (spaced) environment.append("\"");
    environment.append(program);
    if (spaced) environment.append("\"");
    environment.append(line).push_back('\0');
    environment.push_back('\0');
    machine.environment = environment;
}

void set_environment(const std::vector<std::string>& entries)
{
    std::string environment;
    for (const std::string& entry : entries) environment.append(entry).push_back('\0');
    environment.push_back('\0');
    pc().environment = environment;
}

void boot(int argc, char** argv, char** envp)
{
    reset(switches_from_environment());
    // The block straight from the host's entries, with no string per entry:
    // a string for each was half of the work before the banner.
    std::string environment;
    for (char** entry = envp; entry != nullptr && *entry != nullptr; ++entry) {
        environment.append(*entry).push_back('\0');
    }
    environment.push_back('\0');
    pc().environment = std::move(environment);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    set_arguments(argc > 0 ? argv[0] : "dosdigest", arguments);
}

}  // namespace standin
