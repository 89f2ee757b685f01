// Reading the stand-in's switches from the environment (see switches.h).
#include "standin/dos/switches.h"

#include <cstdlib>
#include <cstring>

namespace standin {
namespace {

bool number_from(const char* text, std::int64_t& value)
{
    if (text == nullptr || *text == 0) return false;
    char* end = nullptr;
    long long parsed = std::strtoll(text, &end, 0);
    if (end == text) return false;
    value = parsed;
    return true;
}

std::int64_t number(const char* name, std::int64_t otherwise)
{
    std::int64_t value = 0;
    return number_from(std::getenv(name), value) ? value : otherwise;
}

bool flag(const char* name)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != 0 && std::strcmp(text, "0") != 0;
}

}  // namespace

Switches switches_from_environment()
{
    Switches switches;
    switches.no_free_descriptor = flag("DOSDIGEST_FAULT_NO_SELECTOR");
    switches.segment_limit_fails = flag("DOSDIGEST_FAULT_SEGMENT_LIMIT");
    switches.no_dos_memory = flag("DOSDIGEST_FAULT_NO_DOS_MEMORY");
    switches.memory_limit = number("DOSDIGEST_FAULT_MEMORY_LIMIT", -1);
    switches.read_error_at = number("DOSDIGEST_FAULT_READ_ERROR_AT", -1);
    switches.disk_free = number("DOSDIGEST_FAULT_DISK_FREE", -1);
    switches.close_fails = flag("DOSDIGEST_FAULT_CLOSE");
    if (const char* race = std::getenv("DOSDIGEST_FAULT_RACE")) switches.race_name = race;
    switches.screen_mode = static_cast<int>(number("DOSDIGEST_SCREEN_MODE", -1));
    switches.device_info = static_cast<int>(number("DOSDIGEST_DEVICE_INFO", -1));
    switches.shell_sets_no_cmdline = flag("DOSDIGEST_SHELL_NO_CMDLINE");
    switches.bios_columns_unset = flag("DOSDIGEST_BIOS_NO_COLUMNS");
    switches.bios_rows_unset = flag("DOSDIGEST_BIOS_NO_ROWS");
    if (const char* ticks = std::getenv("DOSDIGEST_TICKS")) {
        char* end = nullptr;
        long long start = std::strtoll(ticks, &end, 0);
        if (end != ticks) {
            switches.ticks = start;
            if (*end == '+') switches.tick_step = static_cast<std::uint32_t>(std::strtoul(end + 1, nullptr, 0));
        }
    }
    return switches;
}

}  // namespace standin
