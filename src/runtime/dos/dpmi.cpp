// The interrupt 31h services, each as registers in and out of one call
// (dpmi_call.h): 16-bit halves put together and taken apart here.
#include "runtime/dos/dpmi.h"

#include "runtime/dos/dpmi_call.h"

namespace runtime {
namespace {

using Call = DpmiCall;

}  // namespace

// Requests a single descriptor, the 1 in CX; a refused call leaves selector as it was.
bool dpmi_allocate_descriptor(std::uint16_t& selector)
{
    Call call{0x0000, 0, 1, 0, 0, 0};
    if (!dpmi(call)) return false;
    selector = static_cast<std::uint16_t>(call.eax);
    return true;
}

bool dpmi_free_descriptor(std::uint16_t selector)
{
    Call call{0x0001, selector, 0, 0, 0, 0};
    return dpmi(call);
}

bool dpmi_segment_to_descriptor(std::uint16_t segment, std::uint16_t& selector)
{
    // The host hands out the same selector for a repeated segment, so this one must not go to
    // dpmi_free_descriptor or have its limit changed.
    Call call{0x0002, segment, 0, 0, 0, 0};
    if (!dpmi(call)) return false;
    selector = static_cast<std::uint16_t>(call.eax);
    return true;
}

bool dpmi_segment_base(std::uint16_t selector, std::uint32_t& base)
{
    Call call{0x0006, selector, 0, 0, 0, 0};
    if (!dpmi(call)) return false;
    // CX holds the high half and DX the low: 0x0012 and 0x3400 give 0x00123400. The masks drop
    // whatever the upper register halves hold.
    base = ((call.ecx & 0xFFFF) << 16) | (call.edx & 0xFFFF);
    return true;
}

bool dpmi_set_segment_limit(std::uint16_t selector, std::uint32_t limit)
{
    // The limit is the last valid offset, one less than the size; 0xFFFFF goes out as CX 0x000F,
    // DX 0xFFFF.
    Call call{0x0008, selector, limit >> 16, limit & 0xFFFF, 0, 0};
    return dpmi(call);
}

bool dpmi_allocate_dos_memory(std::uint16_t paragraphs, std::uint16_t& segment, std::uint16_t& selector)
{
    Call call{0x0100, paragraphs, 0, 0, 0, 0};
    if (!dpmi(call)) return false;
    segment = static_cast<std::uint16_t>(call.eax);
    // Resizing and freeing take this selector, not the real-mode segment.
    selector = static_cast<std::uint16_t>(call.edx);
    return true;
}

bool dpmi_free_dos_memory(std::uint16_t selector)
{
    Call call{0x0101, 0, 0, selector, 0, 0};
    return dpmi(call);
}

bool dpmi_resize_dos_memory(std::uint16_t selector, std::uint16_t paragraphs)
{
    Call call{0x0102, paragraphs, 0, selector, 0, 0};
    return dpmi(call);
}

bool dpmi_simulate_interrupt(std::uint8_t interrupt, void* registers)
{
    // BH 0: no flags; CX 0: nothing copied to the real-mode stack. ES:EDI is
    // the register block; ES is DS throughout the program.
    Call call{0x0300, interrupt, 0, 0, 0, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(registers))};
    // True means only that the interrupt was simulated; its own outcome, carry flag included, is
    // in the register block.
    return dpmi(call);
}

bool dpmi_allocate_memory(std::uint32_t size, std::uint32_t& linear, std::uint32_t& handle)
{
    Call call{0x0501, size >> 16, size & 0xFFFF, 0, 0, 0};
    if (!dpmi(call)) return false;
    linear = ((call.ebx & 0xFFFF) << 16) | (call.ecx & 0xFFFF);
    // The handle, not the linear address, identifies the block to the host later.
    handle = ((call.esi & 0xFFFF) << 16) | (call.edi & 0xFFFF);
    return true;
}

bool segment_limit(std::uint16_t selector, std::uint32_t& limit)
{
    bool valid = false;
    std::uint32_t value = 0;
    // LSL sets the zero flag only for a selector it can inspect, and gives the limit in bytes
    // whatever the descriptor's granularity.
    asm("lsl %k2, %1" : "=@ccz"(valid), "=r"(value) : "r"(std::uint32_t{selector}) : "cc");
    if (valid) limit = value;
    return valid;
}

bool readable_selector(std::uint16_t selector)
{
    bool readable = false;
    // VERR reports through the zero flag, where loading a bad selector to try it would fault.
    asm("verr %w1" : "=@ccz"(readable) : "r"(selector) : "cc");
    return readable;
}

}  // namespace runtime
