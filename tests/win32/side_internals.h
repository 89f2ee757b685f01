// What the tests reach inside the Win32 side beyond its services: defined in
// the side's own files (win32_console.cpp, win32_clock.cpp), declared only
// here. Each test starts afresh, where a run chooses these once.
#pragma once

namespace win32 {

void forget_console_mode();
void forget_clock_source();
// What the clock reads before its scaling to ticks (the HX clock probe).
long double read_seconds();

}  // namespace win32
