// The stand-in's switches, read from the environment at their first use, with
// the reader both stand-ins share (standin/switch_number.h).
#include "standin/win32/switches.h"

#include <cstdlib>
#include <string_view>

#include "standin/switch_number.h"

namespace standin {
namespace {

// "a,b,c": the numbers in order, up to the first text that is none.
std::vector<std::int64_t> read_list(const char* name)
{
    std::vector<std::int64_t> values;
    const char* text = std::getenv(name);
    // An unset variable and an empty one both give an empty list, which leaves the clock to the
    // step or to real time.
    if (text == nullptr || *text == 0) return values;
    std::string_view rest = text;
    for (;;) {
        // Without a comma, find gives npos and substr takes all that is left, so the last number
        // needs no comma after it.
        std::size_t comma = rest.find(',');
        std::int64_t value = 0;
        if (!switch_number_text(name, rest.substr(0, comma), value)) break;
        values.push_back(value);
        if (comma == std::string_view::npos) break;
        // The comma lies inside rest, so comma + 1 is at most its size and the cut stays in range.
        rest.remove_prefix(comma + 1);
    }
    return values;
}

}  // namespace

Win32Switches switches_from_environment()
{
    Win32Switches s;
    switch_number("WINDIGEST_FAULT_READ_AT", s.read_error_at);
    switch_number("WINDIGEST_FAULT_WRITE_LIMIT", s.file_write_limit);
    s.close_fails = switch_flag("WINDIGEST_FAULT_CLOSE");
    s.disk_full = switch_flag("WINDIGEST_FAULT_DISK_FULL");
    s.close_hides_failure = switch_flag("WINDIGEST_FAULT_CLOSE_HIDES_FAILURE");
    s.fdopen_fails = switch_flag("WINDIGEST_FAULT_FDOPEN");
    s.ftell_wraps = switch_flag("WINDIGEST_FAULT_FTELL_WRAPS");
    std::int64_t races = 0;
    // The sign is tested before the cast, since -1 as unsigned would become a huge count of races.
    if (switch_number("WINDIGEST_FAULT_RACE", races) && races > 0) s.races = static_cast<unsigned>(races);
    s.empty_drive = switch_drive("WINDIGEST_FAULT_EMPTY_DRIVE");
    s.protected_drive = switch_drive("WINDIGEST_FAULT_PROTECTED_DRIVE");
    switch_number("WINDIGEST_FAULT_OUTPUT_FAILS_AFTER", s.output_fails_after);
    switch_number("WINDIGEST_FAULT_OUTPUT_STALLS_AFTER", s.output_stalls_after);
    switch_number("WINDIGEST_OUTPUT_CALL_LIMIT", s.output_call_limit);
    // The variable's sense is inverted here: setting the flag clears the field.
    s.console_from_terminal = !switch_flag("WINDIGEST_NO_CONSOLE");
    switch_number("WINDIGEST_CONSOLE_BUFFER_ROWS", s.console_buffer_rows);
    s.no_performance_counter = switch_flag("WINDIGEST_CLOCK_NO_PERFORMANCE_COUNTER");
    switch_number("WINDIGEST_CLOCK_FREQUENCY", s.clock_frequency);
    s.clock_counts = read_list("WINDIGEST_CLOCK_COUNTS");
    switch_number("WINDIGEST_CLOCK_STEP", s.clock_step);
    return s;
}

Win32Switches& switches()
{
    // Initialised on the first call only; callers share this one object and change it through the
    // reference.
    static Win32Switches the_switches = switches_from_environment();
    return the_switches;
}

void reset_switches()
{
    // Assigning in place keeps references from switches() valid, zeroes the running counts and
    // drops output_capture. If this is the first use, the environment is read and then
    // overwritten.
    switches() = Win32Switches{};
}

}  // namespace standin
