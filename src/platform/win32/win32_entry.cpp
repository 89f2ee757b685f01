// The process entry of windigest.exe, in place of a C run time's start-up: the
// x87 unit to the precision that the clock's scaling needs, the static
// constructors, then the side's start-up. It never returns: the start-up ends
// the process through msvcrt's exit.
#include <cstddef>

#include "platform/win32/win32_side.h"

extern "C" {
// Laid out by the linker: a count (or -1) and the constructors, ended by 0.
extern void (*__CTOR_LIST__[])();
}

namespace {

void run_constructors()
{
    // The table's first entry is its count or -1; the entries follow up to a
    // null, and run from the last to the first.
    std::size_t count = 0;
    while (__CTOR_LIST__[count + 1] != nullptr) ++count;
    for (std::size_t i = count; i >= 1; --i) __CTOR_LIST__[i]();
}

}  // namespace

// Windows enters with the stack aligned to 4 bytes only; the code below may
// assume 16.
extern "C" [[noreturn]] __attribute__((force_align_arg_pointer)) void windigest_entry()
{
    // Windows starts a process with the x87 unit at 53-bit precision, and HX
    // leaves it as DOS had it; fninit gives 64 bits, rounding to nearest, all
    // exceptions masked.
    asm volatile("fninit");
    run_constructors();
    win32::start_program();
}
