// The BIOS tick clock of the DOS build (tick_clock.cpp).
#pragma once

#include <cstdint>

namespace dos {

// The selector for conventional memory, zero-extended; 0 until the driver's
// start-up prepares the clock. Offset n through it is linear address n.
extern std::uint32_t dos_memory_selector;

}  // namespace dos
