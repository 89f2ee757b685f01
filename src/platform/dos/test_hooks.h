// What a test may switch or read inside the DOS side beyond its services.
// The side defines these for its own start-up or for tests alone; tests and
// the fuzz targets include this header, never declarations of their own.
#pragma once

#include <cstdint>

namespace dos {

// Forgets the console mode and the waiting cursor, as at the start of a run
// (a run chooses the mode once).
void reset_console();

// DPMI 0000h and 0008h as the program's start takes them: a selector for
// conventional memory, published in the start-up block; false when the host
// has none.
bool take_conventional_memory_selector();

// Arguments after the program's name in the vector the start-up built;
// argument_text cannot tell an empty argument from none.
std::uint32_t argument_count();

}  // namespace dos
