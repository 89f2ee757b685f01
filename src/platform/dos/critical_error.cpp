// Interrupt 24h held for the whole run (critical_error.h).
#include "platform/dos/critical_error.h"

#include "platform/dos/dos_calls.h"
#include "platform/dos/machine.h"

namespace dos {

void hold_critical_errors()
{
    std::uint16_t memory = startup_info().linear_memory_selector;
    std::uint16_t psp = dos_psp_segment();
    write_memory(memory, std::uint32_t{psp} * 16 + critical_handler_at, critical_handler_code,
                 sizeof critical_handler_code);
    std::uint32_t handler = (std::uint32_t{psp} << 16) | critical_handler_at;
    constexpr std::uint32_t critical_vector = critical_error_interrupt * 4;  // offset, then segment
    write_memory(memory, critical_vector, &handler, 4);
}

}  // namespace dos
