// Ticks from the BIOS data area: the timer interrupt counts them since midnight
// at linear 0x46C, about 18.2 a second, and starts again at 0 at midnight.
#include "platform/dos/tick_clock.h"

#include "platform/dos/machine.h"
#include "platform/services.h"

namespace dos {

std::uint32_t dos_memory_selector = 0;

}  // namespace dos

namespace platform {

namespace {
constexpr std::uint32_t bios_tick_count = 0x46C;
}

void prepare_tick_clock()
{
    dos::dos_memory_selector = dos::startup_info().linear_memory_selector;
}

void read_ticks(TickCount& out)
{
    // One 32-bit load: the timer interrupt may advance the count at any moment.
    // No correction at midnight; the driver's subtraction wraps as it may.
    out = dos::read_dword(static_cast<std::uint16_t>(dos::dos_memory_selector), bios_tick_count);
}

bool shows_size_hint()
{
    return true;
}

}  // namespace platform
