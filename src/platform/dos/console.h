// The DOS build's console (console.cpp): text straight into screen memory when
// standard output is the console, the bytes unchanged to handle 1 otherwise.
#pragma once

#include <cstdint>

namespace dos {

enum class ConsoleMode : std::uint8_t { undecided, screen, stream };

// The mode, chosen at the first output of the run (IOCTL 4400h on handle 1).
ConsoleMode console_mode();
// Forgets the choice and the waiting cursor, as at the start of a run.
void reset_console();

}  // namespace dos
