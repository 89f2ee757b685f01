// The DOS side's machine (platform/dos/machine.h) on a real DPMI host: DPMI
// calls, memory through selectors with segment overrides, the PSP and the
// environment as the loader left them, the end of the program (the side's
// memory over the heap: program_memory.cpp).
#include "platform/dos/machine.h"

#include "platform/compiler_calls.h"
#include "platform/dos/pc_facts.h"
#include "platform/return_codes.h"
#include "runtime/dos/dpmi.h"
#include "runtime/dos/loader_info.h"
#include "runtime/dos/runtime.h"

namespace runtime {
namespace {

// In the PSP, the tail's length byte stands here and its text starts one byte later.
constexpr std::uint32_t command_tail_at = 0x80;
constexpr std::uint32_t environment_selector_at = 0x2C;
constexpr std::uint32_t largest_environment = 32768;
constexpr std::uint32_t exit_routine_room = 32;

void (*exit_routines[exit_routine_room])();
std::uint32_t exit_routine_count = 0;

// Four bytes a move, then the 0 to 3 left one at a time: every read's data
// goes out of conventional memory through copy_in, and byte moves made that
// copy a tenth of the run under DOSBox.
void copy_in(std::uint16_t selector, std::uint32_t offset, void* bytes, std::uint32_t length)
{
    std::uint32_t words = length / 4;
    asm volatile("pushl %%ds\n\t"
                 "movw %w3, %%ds\n\t"
                 "rep movsl\n\t"
                 "movl %4, %%ecx\n\t"
                 "rep movsb\n\t"
                 "popl %%ds"
                 : "+S"(offset), "+D"(bytes), "+c"(words)
                 : "r"(selector), "r"(length % 4)
                 : "memory");
}

void copy_out(std::uint16_t selector, std::uint32_t offset, const void* bytes, std::uint32_t length)
{
    std::uint32_t words = length / 4;
    asm volatile("pushl %%es\n\t"
                 "movw %w3, %%es\n\t"
                 "rep movsl\n\t"
                 "movl %4, %%ecx\n\t"
                 "rep movsb\n\t"
                 "popl %%es"
                 : "+S"(bytes), "+D"(offset), "+c"(words)
                 : "r"(selector), "r"(length % 4)
                 : "memory");
}

// The environment's strings up to the empty one that ends them, copied into
// our memory and ended there, however the block itself ends.
char* copy_environment()
{
    std::uint16_t selector = 0;
    copy_in(runtime_loader_info.psp_selector, environment_selector_at, &selector, 2);
    std::uint32_t limit = 0;
    std::uint32_t size = 0;
    // Both checks come before the copy, since loading a bad selector would fault. The limit is the
    // last valid offset, so a limit of 1FFh means 512 bytes.
    if (selector != 0 && readable_selector(selector) && segment_limit(selector, limit)) {
        size = limit + 1 < largest_environment ? limit + 1 : largest_environment;
    }
    // The two extra bytes hold the closing zeros even when the strings fill the whole size; with
    // size 0 they alone form an empty environment.
    auto* copy = static_cast<char*>(heap_allocate(program_heap, size + 2));
    if (copy == nullptr) return nullptr;
    if (size != 0) copy_in(selector, 0, copy, size);
    std::uint32_t end = 0;
    // Each round steps over one string. For "A=1", "B=2" and the empty string, end goes 0, 4, 8
    // and stops at the zero there.
    while (end < size && copy[end] != 0) {
        while (end < size && copy[end] != 0) ++end;
        ++end;  // past the string's terminator
    }
    // A last string without a terminator leaves end at size + 1; pulling it back keeps both zeros
    // inside the allocation.
    if (end > size) end = size;
    copy[end] = 0;
    copy[end + 1] = 0;
    return copy;
}

}  // namespace

// Takes nothing from the heap, so it still works when memory has run out. The message must fit the
// loader's transfer memory.
void write_error(const char* message)
{
    std::uint32_t length = 0;
    while (message[length] != 0) ++length;
    copy_out(runtime_loader_info.transfer_selector, 0, message, length);
    dos::RealModeRegisters registers{};
    // DOS function 40h writes CX bytes from DS:DX. EDX stays 0 because the message was copied to
    // offset 0; DS takes the real-mode segment of the memory that the selector reached.
    registers.eax = 0x4000;
    registers.ebx = dos::standard_error;
    registers.ecx = length;
    registers.ds = runtime_loader_info.transfer_segment;
    dpmi_simulate_interrupt(0x21, &registers);
}

void out_of_memory()
{
    write_error(platform::out_of_memory_line);
    dos::terminate(platform::return_code_failed);
}

}  // namespace runtime

// atexit, for the destructors of static objects that the compiler registers.
extern "C" int atexit(void (*routine)())
{
    using namespace runtime;
    // A full table refuses the routine with a nonzero result, and terminate will then not run it.
    if (exit_routine_count == exit_routine_room) return 1;
    exit_routines[exit_routine_count++] = routine;
    return 0;
}

namespace dos {

StartupInfo& startup_info()
{
    // One instance serves the whole program; runtime_start fills in the transfer buffer before the
    // static constructors run.
    static StartupInfo info{};
    return info;
}

bool simulate_interrupt(std::uint8_t interrupt, RealModeRegisters& registers)
{
    return runtime::dpmi_simulate_interrupt(interrupt, &registers);
}

bool allocate_descriptor(std::uint16_t& selector)
{
    return runtime::dpmi_allocate_descriptor(selector);
}

bool set_segment_limit(std::uint16_t selector, std::uint32_t limit)
{
    return runtime::dpmi_set_segment_limit(selector, limit);
}

bool free_descriptor(std::uint16_t selector)
{
    return runtime::dpmi_free_descriptor(selector);
}

bool allocate_dos_memory(std::uint16_t paragraphs, std::uint16_t& segment, std::uint16_t& selector)
{
    return runtime::dpmi_allocate_dos_memory(paragraphs, segment, selector);
}

bool free_dos_memory(std::uint16_t selector)
{
    return runtime::dpmi_free_dos_memory(selector);
}

bool resize_dos_memory(std::uint16_t selector, std::uint16_t paragraphs)
{
    return runtime::dpmi_resize_dos_memory(selector, paragraphs);
}

void read_memory(std::uint16_t selector, std::uint32_t offset, void* bytes, std::uint32_t length)
{
    runtime::copy_in(selector, offset, bytes, length);
}

void write_memory(std::uint16_t selector, std::uint32_t offset, const void* bytes, std::uint32_t length)
{
    runtime::copy_out(selector, offset, bytes, length);
}

std::uint32_t read_dword(std::uint16_t selector, std::uint32_t offset)
{
    std::uint32_t value = 0;
    // GS carries the foreign selector, so DS and ES stay untouched.
    asm volatile("pushl %%gs\n\t"
                 "movw %w1, %%gs\n\t"
                 "movl %%gs:(%2), %0\n\t"
                 "popl %%gs"
                 : "=r"(value)
                 : "r"(selector), "r"(offset)
                 : "memory");
    return value;
}

std::uint8_t command_tail(char (&bytes)[longest_command_tail + 1])
{
    std::uint8_t length = 0;
    runtime::copy_in(runtime::runtime_loader_info.psp_selector, runtime::command_tail_at, &length, 1);
    // The cap keeps the copy inside the caller's array, whatever the length byte says. No
    // terminator is added: the returned length alone marks the end.
    if (length > longest_command_tail) length = longest_command_tail;
    runtime::copy_in(runtime::runtime_loader_info.psp_selector, runtime::command_tail_at + 1, bytes, length);
    return length;
}

const char* environment()
{
    static char* copy = nullptr;
    // The copy is made on the first call and kept. If the allocation fails, the caller gets two
    // zero bytes, an empty environment, and the next call tries again.
    if (copy == nullptr) copy = runtime::copy_environment();
    return copy != nullptr ? copy : "\0";
}

// Routines run last registered first. The count drops before each call, so a routine that itself
// ends the program continues with the remaining ones instead of running again.
void terminate(std::uint8_t return_code)
{
    using namespace runtime;
    while (exit_routine_count != 0) exit_routines[--exit_routine_count]();
    // AH = 4Ch ends the process and AL carries the return code: code 1 gives 4C01h.
    asm volatile("int $0x21" : : "a"(0x4C00u | return_code) : "memory");
    for (;;) {
    }
}

}  // namespace dos
