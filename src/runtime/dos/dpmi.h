// The few interrupt 31h services the run time asks of the DPMI host, one
// function each. Every one returns false when the host reports a failure.
#pragma once

#include <cstdint>

namespace runtime {

bool dpmi_allocate_descriptor(std::uint16_t& selector);             // 0000h, one
bool dpmi_free_descriptor(std::uint16_t selector);                  // 0001h
bool dpmi_segment_to_descriptor(std::uint16_t segment, std::uint16_t& selector);  // 0002h
bool dpmi_segment_base(std::uint16_t selector, std::uint32_t& base);              // 0006h
bool dpmi_set_segment_limit(std::uint16_t selector, std::uint32_t limit);         // 0008h
// 0100h: paragraphs of DOS memory; its real-mode segment and a selector for it.
bool dpmi_allocate_dos_memory(std::uint16_t paragraphs, std::uint16_t& segment, std::uint16_t& selector);
bool dpmi_free_dos_memory(std::uint16_t selector);                 // 0101h
bool dpmi_resize_dos_memory(std::uint16_t selector, std::uint16_t paragraphs);    // 0102h
bool dpmi_simulate_interrupt(std::uint8_t interrupt, void* registers);            // 0300h
// 0501h: a block of linear memory, never moved; its handle frees it (0502h).
bool dpmi_allocate_memory(std::uint32_t size, std::uint32_t& linear, std::uint32_t& handle);

// The limit of a selector as the processor sees it (LSL); false for a bad one.
bool segment_limit(std::uint16_t selector, std::uint32_t& limit);
// Whether a selector may be loaded for reading (VERR).
bool readable_selector(std::uint16_t selector);

}  // namespace runtime
