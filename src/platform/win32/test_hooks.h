// What a test may switch or read inside the Win32 side beyond its services.
// The side defines these for its own clock and console or for tests alone;
// tests, the HX clock probe and the fuzz targets include this header, never
// declarations of their own. Each test starts afresh, where a run chooses the
// console mode and the clock's source once.
#pragma once

#include "platform/services.h"

namespace win32 {

void forget_console_mode();
void forget_clock_source();
// What the clock reads before its scaling to ticks (the HX clock probe).
long double read_seconds();
// The tick reading for a number of seconds: s * 18.2 + 0.5 in extended
// precision, rounded to the nearest integer (ties to even).
platform::TickCount ticks_from_seconds(long double seconds);

}  // namespace win32
