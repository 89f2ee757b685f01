// Every way the DOS build's process ends (process_end.cpp): after a run
// through exit_process, or before the driver with a message and a return code.
#pragma once

#include <cstdint>

namespace dos {

// The message on handle 2, what the program holds of the DPMI host given
// back, then DOS ends the process with code.
[[noreturn]] void end_with_message(const char* message, std::uint8_t code);

}  // namespace dos
