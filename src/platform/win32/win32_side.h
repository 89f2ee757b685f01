// The Win32 side's own pieces, beyond the services it implements: what its
// start-up hands over and what tests call directly.
#pragma once

#include "platform/services.h"

namespace win32 {

// The start-up: the vector from __getmainargs, then the driver; never returns.
[[noreturn]] void start_program();

// The start-up stores the vector from __getmainargs; argument_text reads it.
void keep_argument_vector(int count, char** texts);

// The tick reading for a number of seconds: s * 18.2 + 0.5 in extended
// precision, rounded to the nearest integer (ties to even).
platform::TickCount ticks_from_seconds(long double seconds);
long double read_seconds();

// Tests start each case afresh: the console mode and the clock's source are
// otherwise chosen once for the run.
void forget_console_mode();
void forget_clock_source();

}  // namespace win32
