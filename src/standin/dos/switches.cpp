// Reading the stand-in's switches from the environment (see switches.h), with
// the reader both stand-ins share (standin/switch_number.h).
#include "standin/dos/switches.h"

#include <cstdlib>
#include <string_view>

#include "standin/switch_number.h"

namespace standin {
namespace {

// An unset, empty or malformed variable gives otherwise, so with -1 as the fallback, setting the
// variable to -1 is the same as leaving it out.
std::int64_t number(const char* name, std::int64_t otherwise)
{
    std::int64_t value = 0;
    return switch_number(name, value) ? value : otherwise;
}

// "n" or "n+s": the first reading, then the step at each reading.
void read_ticks(Switches& switches)
{
    const char* text = std::getenv("DOSDIGEST_TICKS");
    if (text == nullptr) return;
    std::string_view whole = text;
    std::size_t plus = whole.find('+');
    std::int64_t start = 0;
    std::int64_t step = 0;
    // Without a plus, find returns npos and substr(0, npos) is the whole text. "100+5" gives start
    // 100 and step 5; "+5" has an empty start, so nothing is set.
    if (!switch_number_text("DOSDIGEST_TICKS", whole.substr(0, plus), start)) return;
    if (plus != std::string_view::npos) {
        // A step must fit the unsigned 32 bits of tick_step. With "100+" or "100+-1" the valid
        // start is dropped too, since the fields are stored only once both parts pass.
        if (!switch_number_text("DOSDIGEST_TICKS", whole.substr(plus + 1), step) || step < 0 || step > 0xFFFFFFFF) {
            return;
        }
    }
    switches.ticks = start;
    switches.tick_step = static_cast<std::uint32_t>(step);
}

}  // namespace

// Each variable is read on its own: one that does not parse leaves its own field at the default
// and the others still count.
Switches switches_from_environment()
{
    Switches switches;
    switches.no_free_descriptor = switch_flag("DOSDIGEST_FAULT_NO_SELECTOR");
    switches.segment_limit_fails = switch_flag("DOSDIGEST_FAULT_SEGMENT_LIMIT");
    switches.no_dos_memory = switch_flag("DOSDIGEST_FAULT_NO_DOS_MEMORY");
    // The fallback is -1 because 0 is a real setting here: no memory at all.
    switches.memory_limit = number("DOSDIGEST_FAULT_MEMORY_LIMIT", -1);
    switches.read_error_at = number("DOSDIGEST_FAULT_READ_ERROR_AT", -1);
    switches.disk_free = number("DOSDIGEST_FAULT_DISK_FREE", -1);
    switches.close_fails = switch_flag("DOSDIGEST_FAULT_CLOSE");
    if (const char* race = std::getenv("DOSDIGEST_FAULT_RACE")) switches.race_name = race;
    switches.empty_drive = switch_drive("DOSDIGEST_FAULT_EMPTY_DRIVE");
    switches.protected_drive = switch_drive("DOSDIGEST_FAULT_PROTECTED_DRIVE");
    switches.screen_mode = static_cast<int>(number("DOSDIGEST_SCREEN_MODE", -1));
    switches.device_info = static_cast<int>(number("DOSDIGEST_DEVICE_INFO", -1));
    switches.shell_sets_no_cmdline = switch_flag("DOSDIGEST_SHELL_NO_CMDLINE");
    switches.bios_columns_unset = switch_flag("DOSDIGEST_BIOS_NO_COLUMNS");
    switches.bios_rows_unset = switch_flag("DOSDIGEST_BIOS_NO_ROWS");
    switches.break_after_reads = number("DOSDIGEST_BREAK_AFTER_READS", -1);
    switches.break_on = switch_flag("DOSDIGEST_BREAK_ON");
    read_ticks(switches);
    return switches;
}

}  // namespace standin
