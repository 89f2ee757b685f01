// The stand-in's switches, read from the environment at their first use.
#include "standin/win32/switches.h"

#include <cstdlib>

namespace standin {
namespace {

bool read_number(const char* name, std::int64_t& value)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == 0) return false;
    char* end = nullptr;
    long long number = std::strtoll(text, &end, 0);
    if (*end != 0) return false;
    value = number;
    return true;
}

bool read_flag(const char* name)
{
    std::int64_t value = 0;
    return read_number(name, value) && value != 0;
}

std::vector<std::int64_t> read_list(const char* name)
{
    std::vector<std::int64_t> values;
    const char* text = std::getenv(name);
    while (text != nullptr && *text != 0) {
        char* end = nullptr;
        values.push_back(std::strtoll(text, &end, 0));
        if (end == text) break;
        text = *end == ',' ? end + 1 : end;
    }
    return values;
}

Win32Switches from_environment()
{
    Win32Switches s;
    read_number("WINDIGEST_FAULT_READ_AT", s.read_error_at);
    read_number("WINDIGEST_FAULT_WRITE_LIMIT", s.file_write_limit);
    s.close_fails = read_flag("WINDIGEST_FAULT_CLOSE");
    s.disk_full = read_flag("WINDIGEST_FAULT_DISK_FULL");
    s.close_hides_failure = read_flag("WINDIGEST_FAULT_CLOSE_HIDES_FAILURE");
    std::int64_t races = 0;
    if (read_number("WINDIGEST_FAULT_RACE", races) && races > 0) s.races = static_cast<unsigned>(races);
    read_number("WINDIGEST_FAULT_OUTPUT_FAILS_AFTER", s.output_fails_after);
    read_number("WINDIGEST_FAULT_OUTPUT_STALLS_AFTER", s.output_stalls_after);
    read_number("WINDIGEST_OUTPUT_CALL_LIMIT", s.output_call_limit);
    s.console_from_terminal = !read_flag("WINDIGEST_NO_CONSOLE");
    read_number("WINDIGEST_CONSOLE_BUFFER_ROWS", s.console_buffer_rows);
    s.no_performance_counter = read_flag("WINDIGEST_CLOCK_NO_PERFORMANCE_COUNTER");
    read_number("WINDIGEST_CLOCK_FREQUENCY", s.clock_frequency);
    s.clock_counts = read_list("WINDIGEST_CLOCK_COUNTS");
    read_number("WINDIGEST_CLOCK_STEP", s.clock_step);
    return s;
}

}  // namespace

Win32Switches& switches()
{
    static Win32Switches the_switches = from_environment();
    return the_switches;
}

void reset_switches()
{
    switches() = Win32Switches{};
}

}  // namespace standin
