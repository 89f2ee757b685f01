// The end of the DOS build's process: the streams, DOS memory and the selector
// for conventional memory go back before DOS ends it.
#include "platform/dos/process_end.h"

#include "platform/dos/break_key.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/machine.h"
#include "platform/dos/pc_facts.h"
#include "platform/dos/streams.h"
#include "platform/services.h"
#include "text/text.h"

namespace dos {
namespace {

// What the program holds of the DPMI host goes back before DOS ends it.
void give_back_to_host()
{
    free_read_block();
    release_break_key();
    StartupInfo& info = startup_info();
    if (info.linear_memory_selector == 0) return;
    free_descriptor(info.linear_memory_selector);
    info.linear_memory_selector = 0;
}

}  // namespace

void end_with_message(const char* message, std::uint8_t code)
{
    write_to_handle(standard_error, message, static_cast<std::uint32_t>(zero_terminated_length(message)));
    give_back_to_host();
    terminate(code);
}

}  // namespace dos

void platform::exit_process(int status)
{
    dos::close_all_streams();
    dos::give_back_to_host();
    dos::terminate(static_cast<std::uint8_t>(status & 0xFF));
}
