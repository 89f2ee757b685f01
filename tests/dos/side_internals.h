// What the tests reach inside the DOS side beyond its services: defined in the
// side's own files (console.cpp, startup.cpp, argument_vector.cpp), declared
// only here, for tests.
#pragma once

#include <cstdint>

namespace dos {

// Forgets the console mode and the waiting cursor, as at the start of a run.
void reset_console();

// DPMI 0000h and 0008h as the program's start takes them: a selector for
// conventional memory, published in the start-up block; false when the host
// has none.
bool take_conventional_memory_selector();

// Arguments after the program's name in the vector the start-up built.
std::uint32_t argument_count();

}  // namespace dos
