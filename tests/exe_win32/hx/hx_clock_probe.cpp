// Runs on DOS under HX, built and entered like windigest.exe, with its output
// redirected: the clock as HX's kernel32 gives it to windigest's side. One line
// each: the performance frequency, then what read_ticks and read_seconds
// measured over a second of GetTickCount, for hx_clock_test.py to judge.
#include <cstdint>

#include "platform/services.h"
#include "platform/win32/test_hooks.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_side.h"

namespace {

void say(const char* label, std::uint64_t value)
{
    Text line(label);
    line.append(platform::decimal_text(value));
    platform::print_line(line);
}

}  // namespace

// The entry calls this in place of the side's start-up.
void win32::start_program()
{
    LARGE_INTEGER frequency;
    frequency.QuadPart = 0;
    BOOL have = QueryPerformanceFrequency(&frequency);
    say("frequency-call ", static_cast<std::uint64_t>(have != 0));
    say("frequency ", static_cast<std::uint64_t>(frequency.QuadPart));

    // Start on a fresh millisecond, then wait a second of the tick count.
    DWORD first = GetTickCount();
    while (GetTickCount() == first) {
    }
    DWORD start = GetTickCount();
    platform::TickCount start_ticks = 0;
    platform::read_ticks(start_ticks);
    long double start_seconds = win32::read_seconds();
    LARGE_INTEGER start_count;
    QueryPerformanceCounter(&start_count);
    // Steps back of read_ticks (their number and the largest, in ticks) and of
    // the tick count; the wait takes the tick count's difference as signed, so
    // that a step back does not end it.
    std::uint64_t backwards = 0;
    std::uint64_t largest_step_back = 0;
    std::uint64_t tick_count_backwards = 0;
    platform::TickCount last = start_ticks;
    DWORD last_count = start;
    for (;;) {
        DWORD milliseconds = GetTickCount();
        if (static_cast<std::int32_t>(milliseconds - last_count) < 0) ++tick_count_backwards;
        last_count = milliseconds;
        if (static_cast<std::int32_t>(milliseconds - start) >= 1000) break;
        platform::TickCount now = 0;
        platform::read_ticks(now);
        if (now < last) {
            ++backwards;
            if (last - now > largest_step_back) largest_step_back = last - now;
        }
        last = now;
    }
    platform::TickCount end_ticks = 0;
    platform::read_ticks(end_ticks);
    long double end_seconds = win32::read_seconds();
    LARGE_INTEGER end_count;
    QueryPerformanceCounter(&end_count);
    DWORD end = GetTickCount();

    say("milliseconds ", end - start);
    say("ticks ", end_ticks - start_ticks);
    say("microseconds ", static_cast<std::uint64_t>((end_seconds - start_seconds) * 1000000.0L));
    say("counts ", static_cast<std::uint64_t>(end_count.QuadPart - start_count.QuadPart));
    say("backwards ", backwards);
    say("largest-step-back ", largest_step_back);
    say("tick-count-backwards ", tick_count_backwards);
    platform::exit_process(0);
}
