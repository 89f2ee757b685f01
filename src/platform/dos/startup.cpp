// Start and end of the DOS build: the selector for conventional memory, the
// argument vector, the driver; at the end the streams, DOS memory and the
// selector, DOS.
#include "platform/dos/argument_memory.h"
#include "platform/dos/argument_vector.h"
#include "platform/dos/bytes.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/machine.h"
#include "platform/dos/streams.h"
#include "platform/services.h"
#include "run/driver.h"

namespace dos {
namespace {

constexpr std::uint16_t standard_error = 2;
constexpr std::uint32_t conventional_memory_limit = 0x10FFFF;  // 1 MiB and the HMA
constexpr std::uint8_t no_selector_code = 107;
constexpr std::uint8_t no_memory_code = 1;

// What the program holds of the DPMI host goes back before DOS ends it.
void give_back_to_host()
{
    free_read_block();
    StartupInfo& info = startup_info();
    if (info.linear_memory_selector == 0) return;
    free_descriptor(info.linear_memory_selector);
    info.linear_memory_selector = 0;
}

[[noreturn]] void end_start_up(const char* message, std::uint8_t code)
{
    write_to_handle(standard_error, message, static_cast<std::uint32_t>(zero_terminated_length(message)));
    give_back_to_host();
    terminate(code);
}

}  // namespace

// DPMI 0000h and 0008h: a selector for conventional memory (base 0, limit
// 0x10FFFF), published in the start-up block; false when the host has none.
// Tests take it as the start does (their own header declares it).
bool take_conventional_memory_selector()
{
    std::uint16_t selector = 0;
    if (!allocate_descriptor(selector)) return false;
    if (!set_segment_limit(selector, conventional_memory_limit)) {
        free_descriptor(selector);
        return false;
    }
    startup_info().linear_memory_selector = selector;
    return true;
}

void out_of_argument_memory()
{
    end_start_up("No memory to gather arguments\r\n", no_memory_code);
}

void start_program()
{
    if (!take_conventional_memory_selector()) {
        end_start_up("Cannot allocate selector for conventional memory; exiting\r\n", no_selector_code);
    }
    build_argument_vector();
    run_driver();
}

}  // namespace dos

void platform::exit_process(int status)
{
    dos::close_all_streams();
    dos::give_back_to_host();
    dos::terminate(static_cast<std::uint8_t>(status & 0xFF));
}
