// The Win32 side's own pieces, beyond the services it implements: its start-up
// and what the start-up hands over.
#pragma once

#include "platform/services.h"

namespace win32 {

// The start-up: the vector from __getmainargs, then the driver; never returns.
[[noreturn]] void start_program();

// The start-up stores the vector from __getmainargs; argument_text reads it.
void keep_argument_vector(int count, char** texts);

}  // namespace win32
