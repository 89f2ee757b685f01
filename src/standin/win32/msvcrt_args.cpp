// msvcrt's argument vector for the stand-in: the Linux command line, taken by
// an initialiser that glibc calls with argc and argv before main.
#include <string>
#include <vector>

#include "standin/standard_descriptors.h"
#include "standin/win32/command_line.h"
#include "standin/win32/file_names.h"
#include "standin/win32/msvcrt.h"

extern char** environ;

namespace standin {
namespace {

std::vector<std::string>& the_command_line()
{
    static std::vector<std::string> arguments;
    return arguments;
}

void capture_command_line(int argc, char** argv, char**)
{
    standin::hold_standard_descriptors();
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    set_command_line(arguments);
}

// glibc passes argc, argv and envp to the functions of .init_array.
[[gnu::section(".init_array"), gnu::used]] void (*capture_at_start)(int, char**, char**) = capture_command_line;

bool is_separator(char c)
{
    return c == '/' || c == '\\' || c == ':';
}

bool has_wildcard(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

// The storage of the vector that __getmainargs hands out; it lives until the end.
std::vector<std::string> given_texts;
std::vector<char*> given_vector;

}  // namespace

void set_command_line(const std::vector<std::string>& arguments)
{
    the_command_line() = arguments;
}

const std::vector<std::string>& command_line()
{
    return the_command_line();
}

std::vector<std::string> expand_wildcards(const std::vector<std::string>& arguments)
{
    std::vector<std::string> expanded;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::size_t cut = argument.size();
        while (cut > 0 && !is_separator(argument[cut - 1])) --cut;
        std::string dir = argument.substr(0, cut);
        std::string pattern = argument.substr(cut);
        if (i == 0 || !has_wildcard(pattern) || has_wildcard(dir)) {
            expanded.push_back(argument);
            continue;
        }
        std::vector<std::string> names = matching_names(dir, pattern);
        if (names.empty()) expanded.push_back(argument);
        for (const std::string& name : names) expanded.push_back(dir + name);
    }
    return expanded;
}

}  // namespace standin

extern "C" int __getmainargs(int* argc, char*** argv, char*** envp, int do_wildcard, GetMainArgsStartInfo*)
{
    using namespace standin;
    const std::vector<std::string>& typed = command_line();
    given_texts = do_wildcard != 0 ? expand_wildcards(typed) : typed;
    given_vector.clear();
    for (std::string& text : given_texts) given_vector.push_back(text.data());
    given_vector.push_back(nullptr);
    *argc = static_cast<int>(given_texts.size());
    *argv = given_vector.data();
    *envp = environ;
    return 0;
}
