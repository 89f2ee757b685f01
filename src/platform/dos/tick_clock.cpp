// Ticks from the BIOS data area: the timer interrupt counts them since midnight,
// about 18.2 a second, and starts again at 0 at midnight.
#include "platform/dos/machine.h"
#include "platform/dos/pc_facts.h"
#include "platform/services.h"

namespace platform {

namespace {
// The selector for conventional memory, kept when the driver prepares the
// clock; offset n through it is linear address n.
std::uint16_t clock_selector = 0;
}  // namespace

void prepare_tick_clock()
{
    clock_selector = dos::startup_info().linear_memory_selector;
}

void read_ticks(TickCount& out)
{
    // One 32-bit load: the timer interrupt may advance the count at any moment.
    // No correction at midnight; the driver's subtraction wraps as it may.
    out = dos::read_dword(clock_selector, dos::bios_tick_count);
}

}  // namespace platform
