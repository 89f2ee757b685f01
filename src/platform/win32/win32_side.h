// The Win32 side's own pieces, beyond the services it implements: its start-up
// and what the start-up hands over, and the clock's rule.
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

}  // namespace win32
