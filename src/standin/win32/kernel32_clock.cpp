// kernel32's clocks over CLOCK_MONOTONIC: a 10 MHz performance counter and the
// millisecond tick count, or the scripted readings of switches.h.
#include <time.h>

#include "standin/win32/kernel32.h"
#include "standin/win32/switches.h"

namespace {

std::int64_t monotonic_nanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The next scripted reading; false when the real clock is to be read.
bool scripted_reading(std::int64_t& reading)
{
    standin::Win32Switches& s = standin::switches();
    if (!s.clock_counts.empty()) {
        std::size_t at = s.next_clock_count;
        if (at >= s.clock_counts.size()) at = s.clock_counts.size() - 1;
        else s.next_clock_count += 1;
        reading = s.clock_counts[at];
        return true;
    }
    if (s.clock_step != 0) {
        reading = s.clock_readings * s.clock_step;
        s.clock_readings += 1;
        return true;
    }
    return false;
}

}  // namespace

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    const standin::Win32Switches& s = standin::switches();
    if (s.no_performance_counter || s.clock_frequency <= 0) {
        lpFrequency->QuadPart = 0;
        return FALSE;
    }
    lpFrequency->QuadPart = s.clock_frequency;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    std::int64_t reading = 0;
    if (!scripted_reading(reading)) {
        // The counter runs at the frequency it reports.
        std::int64_t frequency = standin::switches().clock_frequency;
        if (frequency <= 0) frequency = 10'000'000;
        std::int64_t ns = monotonic_nanoseconds();
        reading = ns / 1'000'000'000 * frequency + ns % 1'000'000'000 * frequency / 1'000'000'000;
    }
    lpPerformanceCount->QuadPart = reading;
    return TRUE;
}

DWORD GetTickCount()
{
    std::int64_t reading = 0;
    if (!scripted_reading(reading)) reading = monotonic_nanoseconds() / 1'000'000;
    return static_cast<DWORD>(reading);  // wraps every 2^32 ms, as the real one
}
