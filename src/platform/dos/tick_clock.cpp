// Ticks from the BIOS data area: the timer interrupt counts them since midnight
// (pc_facts.h), about 18.2 a second, and starts again at 0 at midnight.
// A reading below the one before means the count has passed midnight: the
// clock adds a day's ticks then, so a run across midnight keeps its real time.
#include "platform/dos/machine.h"
#include "platform/dos/pc_facts.h"
#include "platform/services.h"

namespace platform {

namespace {
// The selector for conventional memory, kept when the driver prepares the
// clock; offset n through it is linear address n.
std::uint16_t clock_selector = 0;

std::uint32_t last_reading = 0;
TickCount days_passed_ticks = 0;
}  // namespace

void prepare_tick_clock()
{
    clock_selector = dos::startup_info().linear_memory_selector;
    last_reading = 0;
    days_passed_ticks = 0;
}

void read_ticks(TickCount& out)
{
    // One 32-bit load: the timer interrupt may advance the count at any moment.
    std::uint32_t reading = dos::read_dword(clock_selector, dos::bios_tick_count);
    if (reading < last_reading) days_passed_ticks += dos::ticks_per_day;
    last_reading = reading;
    out = days_passed_ticks + reading;
}

}  // namespace platform
