// The tick clock of windigest: seconds from the performance counter (or, when
// the system has none, from the millisecond tick count) scaled to ticks of
// 1/18.2 second.
#include <cmath>

#include "platform/dos/pc_facts.h"
#include "platform/services.h"
#include "platform/win32/test_hooks.h"
#include "platform/win32/win32_api.h"

namespace {

enum class ClockSource { not_chosen, tick_count, performance_counter };

ClockSource clock_source = ClockSource::not_chosen;
double seconds_per_count = 0.0;
// HX's kernel32 on FreeDOS steps the performance counter back by up to a tick
// now and then; the driver takes differences modulo 2^64, so a reading below
// the one before would make a short run look endless. Readings never go back.
platform::TickCount last_ticks = 0;
// GetTickCount wraps to 0 after 2^32 ms (49.7 days). A reading far below the
// one before is that wrap, and the clock adds 2^32 ms; a small step back is
// left to the readings that never go back.
constexpr std::uint32_t wrap_drop = 0x80000000u;
std::uint32_t last_milliseconds = 0;
std::uint64_t wrapped_milliseconds = 0;
// Under HX on DOS both counters come from the BIOS's tick count of the day
// and start again at 0 at midnight, as the BIOS's does (pc_facts.h): the
// performance counter at 65,536 counts a BIOS tick, the tick count at 55 ms
// a tick (measured on FreeDOS). A reading that falls by more than half such
// a day is that restart, and the clock adds the day, as dosdigest's clock
// does; Windows' own counters never fall so far.
constexpr std::int64_t counts_per_bios_tick = 65536;
constexpr std::uint32_t milliseconds_per_bios_tick = 55;
constexpr std::int64_t counter_day = std::int64_t{dos::ticks_per_day} * counts_per_bios_tick;
constexpr std::uint32_t tick_count_day = dos::ticks_per_day * milliseconds_per_bios_tick;
static_assert(tick_count_day < wrap_drop, "a day's fall is told from the 2^32 ms wrap");
std::int64_t last_count = 0;
std::int64_t passed_days_counts = 0;

// Double constants, as the scaling has always used them; the arithmetic itself
// runs in extended precision.
constexpr double ticks_per_second = 18.2;
constexpr double half_tick = 0.5;
constexpr double seconds_per_millisecond = 0.001;

}  // namespace

namespace win32 {

// The tick reading for a number of seconds: s * 18.2 + 0.5 in extended
// precision, rounded to the nearest integer (ties to even). Tests reach it,
// and read_seconds, through test_hooks.h.
platform::TickCount ticks_from_seconds(long double seconds)
{
    long double ticks = seconds * static_cast<long double>(ticks_per_second) + static_cast<long double>(half_tick);
    // The rounding mode in force (to nearest, ties to even), never truncation.
#ifdef _WIN32
    // windigest.exe links no maths library: the x87 store rounds as llrint does.
    long long rounded = 0;
    asm("fistpll %0" : "=m"(rounded) : "t"(ticks) : "st");
    return static_cast<platform::TickCount>(rounded);
#else
    return static_cast<platform::TickCount>(std::llrint(ticks));
#endif
}

// The clock's reading in seconds; the HX clock probe reads it (test_hooks.h).
long double read_seconds()
{
    if (clock_source == ClockSource::not_chosen) {
        LARGE_INTEGER frequency;
        if (QueryPerformanceFrequency(&frequency) != 0 && frequency.QuadPart != 0) {
            seconds_per_count = 1.0 / static_cast<double>(frequency.QuadPart);
            clock_source = ClockSource::performance_counter;
        } else {
            clock_source = ClockSource::tick_count;
        }
    }
    if (clock_source == ClockSource::performance_counter) {
        LARGE_INTEGER count;
        QueryPerformanceCounter(&count);  // its result flag tells nothing more
        if (last_count - count.QuadPart > counter_day / 2) passed_days_counts += counter_day;
        last_count = count.QuadPart;
        return static_cast<long double>(count.QuadPart + passed_days_counts) *
               static_cast<long double>(seconds_per_count);
    }
    std::uint32_t milliseconds = GetTickCount();
    if (milliseconds < last_milliseconds) {
        std::uint32_t fall = last_milliseconds - milliseconds;
        if (fall >= wrap_drop) {
            wrapped_milliseconds += std::uint64_t{1} << 32;
        } else if (fall > tick_count_day / 2) {
            wrapped_milliseconds += tick_count_day;
        }
    }
    last_milliseconds = milliseconds;
    return static_cast<long double>(static_cast<std::int64_t>(wrapped_milliseconds + milliseconds)) *
           static_cast<long double>(seconds_per_millisecond);
}

// For tests only (test_hooks.h): the source is chosen once a run.
void forget_clock_source()
{
    clock_source = ClockSource::not_chosen;
    seconds_per_count = 0.0;
    last_ticks = 0;
    last_milliseconds = 0;
    wrapped_milliseconds = 0;
    last_count = 0;
    passed_days_counts = 0;
}

}  // namespace win32

namespace platform {

void prepare_tick_clock() {}

void read_ticks(TickCount& out)
{
    platform::TickCount ticks = win32::ticks_from_seconds(win32::read_seconds());
    if (ticks > last_ticks) {
        last_ticks = ticks;
    }
    out = last_ticks;
}

}  // namespace platform
