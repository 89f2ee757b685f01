// Runs under Wine, built and entered like windigest.exe: checks that the entry
// leaves the x87 unit at 64-bit precision, rounding to nearest, and that the
// side's scaling of seconds to ticks gives the readings the driver relies on.
// It links no C library: its lines go out through msvcrt's printf.
#include <cstdint>

#include "platform/win32/test_hooks.h"
#include "platform/win32/win32_side.h"

// msvcrt's own, declared here: MinGW's headers would send printf to a
// replacement in a static library that this program does not link.
extern "C" int printf(const char* format, ...);
extern "C" [[noreturn]] void exit(int status);

namespace {

struct TickCase {
    const char* what;
    long double seconds;
    std::uint64_t ticks;
};

// 5 s and 15 s: the products with the double 18.2 lie just below 91 and 273,
// which only the 64-bit significand keeps apart from the tie that double
// arithmetic would round up to 92 and 274.
constexpr TickCase tick_cases[] = {
    {"no time", 0.0L, 0},
    {"half a second, rounded up", 0.5L, 10},
    {"one second, rounded up", 1.0L, 19},
    {"five seconds, in extended precision", 5.0L, 91},
    {"fifteen seconds, in extended precision", 15.0L, 273},
    {"a week of counter time", 604800.0L, 11007360},
};

unsigned short control_word()
{
    unsigned short word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

}  // namespace

// The entry calls this in place of the side's start-up.
void win32::start_program()
{
    int failures = 0;
    // Read before anything else touches the unit: what the start-up left.
    unsigned short word = control_word();
    unsigned precision = (word >> 8) & 3U;  // 3: 64-bit significand
    unsigned rounding = (word >> 10) & 3U;  // 0: to nearest
    bool fpu_ok = precision == 3 && rounding == 0;
    printf("%s x87 control word %04X: precision %u, rounding %u\n", fpu_ok ? "ok  " : "FAIL", word,
                precision, rounding);
    failures += fpu_ok ? 0 : 1;

    for (const TickCase& c : tick_cases) {
        std::uint64_t got = win32::ticks_from_seconds(c.seconds);
        bool ok = got == c.ticks;
        printf("%s %s: %llu ticks, expected %llu\n", ok ? "ok  " : "FAIL", c.what,
                    static_cast<unsigned long long>(got), static_cast<unsigned long long>(c.ticks));
        failures += ok ? 0 : 1;
    }
    exit(failures == 0 ? 0 : 1);
}
