// From the entry point to the DOS side: DS made to reach all memory, the
// transfer buffer described, static constructors, then dos::start_program,
// on the stack that the loader gave (the size its settings ask for).
#include "platform/dos/machine.h"
#include "platform/return_codes.h"
#include "runtime/dos/dpmi.h"
#include "runtime/dos/loader_info.h"
#include "runtime/dos/runtime.h"

extern "C" {
// Laid out by the linker script: the static constructors' table.
extern void (*runtime_ctors_begin[])();
extern void (*runtime_ctors_end[])();
}

namespace runtime {

LoaderInfo runtime_loader_info;
std::uint32_t data_base = 0;

namespace {

constexpr std::uint32_t whole_address_space = 0xFFFFFFFF;

[[noreturn]] void fail(const char* message)
{
    write_error(message);
    dos::terminate(platform::return_code_failed);
}

void run_constructors()
{
    // The compiler's convention: the table runs from its end to its start.
    for (auto* entry = runtime_ctors_end; entry != runtime_ctors_begin;) {
        --entry;
        (*entry)();
    }
}

}  // namespace

}  // namespace runtime

extern "C" void runtime_start()
{
    using namespace runtime;
    std::uint16_t data_selector = 0;
    asm("movw %%ds, %0" : "=r"(data_selector));
    // Heap blocks and the stack are DPMI blocks anywhere in linear memory:
    // DS (and SS, the same selector) must reach them all.
    if (!dpmi_segment_base(data_selector, data_base) ||
        !dpmi_set_segment_limit(data_selector, whole_address_space)) {
        fail(platform::no_program_memory_line);
    }

    dos::StartupInfo& info = dos::startup_info();
    info.transfer_buffer_segment = runtime_loader_info.transfer_segment;
    info.transfer_buffer_size = runtime_loader_info.transfer_size;
    // Read live, not from the copy: the key may come after the entry.
    if (runtime_loader_info.loader_segment != 0) {
        info.loader_break_key_linear = std::uint32_t{runtime_loader_info.loader_segment} * 16 + LOADER_INFO_BREAK_KEY_AT;
    }
    if (!dpmi_segment_to_descriptor(info.transfer_buffer_segment, info.transfer_buffer_selector)) {
        fail(platform::no_transfer_buffer_line);
    }

    run_constructors();
    dos::start_program();
    dos::terminate(0);
}
