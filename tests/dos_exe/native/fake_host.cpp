// The fake DPMI host (fake_host.h) and the run-time functions that
// program_start.cpp calls besides it: the error line goes to stderr, the end
// of the program is the process's exit with its return code.
#include "fake_host.h"

#include <unistd.h>

#include <cstdio>

#include "platform/dos/machine.h"
#include "runtime/dos/runtime.h"

namespace fake_host {
namespace {

Host the_host;

// Garbage in the upper half of a 16-bit answer.
constexpr std::uint32_t upper = 0xA5A50000;

}  // namespace

Host& reset()
{
    the_host = Host{};
    return the_host;
}

Host& host()
{
    return the_host;
}

}  // namespace fake_host

namespace runtime {

bool dpmi(DpmiCall& call)
{
    fake_host::Host& host = fake_host::the_host;
    host.last = call;
    host.calls += 1;
    switch (call.eax & 0xFFFF) {
    case 0x0002:
        if (host.fail_segment_to_descriptor) return false;
        call.eax = fake_host::upper | host.segment_selector;
        return true;
    case 0x0006:
        if (host.fail_segment_base) return false;
        call.ecx = fake_host::upper | (host.segment_base >> 16);
        call.edx = fake_host::upper | (host.segment_base & 0xFFFF);
        return true;
    case 0x0008: return !host.fail_segment_limit;
    case 0x0102: return true;
    case 0x0501:
        call.ebx = fake_host::upper | (host.block_linear >> 16);
        call.ecx = fake_host::upper | (host.block_linear & 0xFFFF);
        call.esi = fake_host::upper | (host.block_handle >> 16);
        call.edi = fake_host::upper | (host.block_handle & 0xFFFF);
        return true;
    default: return false;
    }
}

void write_error(const char* message)
{
    std::fputs(message, stderr);
    std::fflush(stderr);
}

}  // namespace runtime

namespace dos {

void terminate(std::uint8_t return_code)
{
    std::fflush(nullptr);
    _exit(return_code);
}

StartupInfo& startup_info()
{
    static StartupInfo info{};
    return info;
}

}  // namespace dos

// The constructors' table of the linker script, empty here.
asm(".data\n.globl runtime_ctors_begin\n.globl runtime_ctors_end\nruntime_ctors_begin:\nruntime_ctors_end:\n.previous");
