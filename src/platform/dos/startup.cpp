// The start of the DOS build: the selector for conventional memory, disk
// errors held, the argument vector, then the driver.
#include "platform/dos/argument_vector.h"
#include "platform/dos/break_key.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/machine.h"
#include "platform/dos/process_end.h"
#include "platform/dos/test_hooks.h"
#include "platform/return_codes.h"
#include "run/driver.h"

namespace dos {
namespace {

constexpr std::uint32_t conventional_memory_limit = 0x10FFFF;  // 1 MiB and the HMA

}  // namespace

// DPMI 0000h and 0008h: a selector for conventional memory (base 0, limit
// 0x10FFFF), published in the start-up block; false when the host has none.
// Tests take it as the start does (test_hooks.h).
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

void start_program()
{
    if (!take_conventional_memory_selector()) {
        end_with_message(platform::no_selector_line, platform::return_code_no_descriptors);
    }
    // Before the first file call: a response file may sit on a floppy.
    hold_critical_errors();
    // Before the arguments: a response file's reads may find the key.
    hold_break_key();
    build_argument_vector();
    run_driver();
}

}  // namespace dos
