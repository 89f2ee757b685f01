// The DOS build's start (startup.cpp): what the start-up does before the driver.
#pragma once

namespace dos {

// DPMI 0000h and 0008h: a selector for conventional memory (base 0, limit
// 0x10FFFF), published in the start-up block; false when the host has none.
bool take_conventional_memory_selector();

}  // namespace dos
