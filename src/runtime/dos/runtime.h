// What the run time's own files share: the program's memory as the DPMI host
// gave it, the heap, messages before the DOS side runs, the end of the program.
#pragma once

#include <cstdint>

#include "runtime/dos/heap.h"

namespace runtime {

// Linear address at which the program's DS starts; DS reaches all of memory.
extern std::uint32_t data_base;
extern Heap program_heap;

// A pointer in DS to linear memory.
inline void* at_linear(std::uint32_t linear)
{
    return reinterpret_cast<void*>(linear - data_base);
}

// Writes a message to handle 2 through the loader's DOS memory.
void write_error(const char* message);
// "Out of memory" and its return code (platform/return_codes.h): what a failed
// operator new leads to.
[[noreturn]] void out_of_memory();

}  // namespace runtime

extern "C" {
[[noreturn]] void runtime_start();
}
