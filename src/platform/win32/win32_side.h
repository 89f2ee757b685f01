// The Win32 side's own pieces, beyond the services it implements: its start-up
// and what the start-up hands over.
#pragma once

#include "platform/services.h"

// The process's entry (the linker's --entry), in place of a C run time's
// start-up: win32_entry.cpp.
extern "C" [[noreturn]] void windigest_entry();

namespace win32 {

// The start-up: the vector from __getmainargs, then the driver; never returns.
[[noreturn]] void start_program();

// The start-up stores the vector from __getmainargs; argument_text reads it.
void keep_argument_vector(int count, char** texts);

}  // namespace win32
