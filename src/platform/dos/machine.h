// The DOS side's machine: everything it needs of DPMI, real-mode DOS and the
// BIOS, and nothing more. The real run time implements it with interrupt 31h;
// the stand-in PC (src/standin/dos) implements it on Linux.
#pragma once

#include <cstdint>

namespace dos {

// The DPMI real-mode call structure (function 0300h), byte for byte.
#pragma pack(push, 1)
struct RealModeRegisters {
    std::uint32_t edi;
    std::uint32_t esi;
    std::uint32_t ebp;
    std::uint32_t reserved;
    std::uint32_t ebx;
    std::uint32_t edx;
    std::uint32_t ecx;
    std::uint32_t eax;
    std::uint16_t flags;  // bit 0: carry, DOS's error flag
    std::uint16_t es;
    std::uint16_t ds;
    std::uint16_t fs;
    std::uint16_t gs;
    std::uint16_t ip;
    std::uint16_t cs;
    std::uint16_t sp;  // sp and ss 0: the host provides a real-mode stack
    std::uint16_t ss;
};
#pragma pack(pop)
static_assert(sizeof(RealModeRegisters) == 50, "DPMI real-mode call structure");

constexpr std::uint16_t carry_flag = 1;

// What the loader and the start-up know about the program's place in memory.
struct StartupInfo {
    // Selector whose base is linear 0, published by the start-up (0 until then).
    std::uint16_t linear_memory_selector;
    // The transfer buffer in conventional memory, for data that DOS reads or writes.
    std::uint16_t transfer_buffer_segment;  // real-mode segment; offset 0
    std::uint32_t transfer_buffer_size;     // bytes, a setting of the loader
    // A selector whose base is the transfer buffer (DPMI 0002h on its segment),
    // set up by the run time before start_program: DOS calls can move data even
    // when the start-up cannot get its own selector and must say so on handle 2.
    std::uint16_t transfer_buffer_selector;
    // Linear address of the byte that the loader's own handler of interrupt
    // 23h sets when the key comes before the program's handler takes the
    // vector (break_key.cpp); 0 when no loader tells of it.
    std::uint32_t loader_break_key_linear;
};

// The start-up information block; the start-up writes the selector into it.
StartupInfo& startup_info();

// DPMI 0300h: a real-mode interrupt with the given registers, updated in place.
// false when the host refused the call (not when DOS reports an error: that is
// the carry flag in registers.flags).
bool simulate_interrupt(std::uint8_t interrupt, RealModeRegisters& registers);

// DPMI 0000h (one descriptor: base 0, limit 0), 0008h and 0001h.
bool allocate_descriptor(std::uint16_t& selector);
bool set_segment_limit(std::uint16_t selector, std::uint32_t limit);
bool free_descriptor(std::uint16_t selector);

// DPMI 0100h: a block of conventional memory of the given paragraphs (under
// 64 KiB), which DOS reaches at segment:0 and the program through selector
// (base the block, limit its size less one). 0101h gives it back by selector.
bool allocate_dos_memory(std::uint16_t paragraphs, std::uint16_t& segment, std::uint16_t& selector);
bool free_dos_memory(std::uint16_t selector);
// 0102h: the block of selector made that long in place (a shorter one always
// fits; a longer one only where the memory after it is free).
bool resize_dos_memory(std::uint16_t selector, std::uint16_t paragraphs);

// Memory seen through a selector: offset n is the selector's base plus n.
void read_memory(std::uint16_t selector, std::uint32_t offset, void* bytes, std::uint32_t length);
void write_memory(std::uint16_t selector, std::uint32_t offset, const void* bytes, std::uint32_t length);
// One 32-bit load, so a value that an interrupt advances is never seen half-updated.
std::uint32_t read_dword(std::uint16_t selector, std::uint32_t offset);

// The program segment prefix's command tail: its length byte and up to 126 bytes.
// Returns the length (0 to 126); bytes receives that many bytes. A length byte
// of 127, which shells that pass longer lines through CMDLINE leave, gives 126.
constexpr std::uint8_t longest_command_tail = 126;
std::uint8_t command_tail(char (&bytes)[longest_command_tail + 1]);
// The environment block: "NAME=value" strings, each zero-terminated, ended by an
// empty string.
const char* environment();

// Memory for the program's own data (texts, the argument vector);
// nullptr when none is left.
void* allocate_memory(std::uint32_t size);
void free_memory(void* block);

// Interrupt 21h function 4Ch from protected mode: the end of the program.
[[noreturn]] void terminate(std::uint8_t return_code);

// The DOS side's entry, called by the run time once the machine stands ready.
void start_program();

}  // namespace dos
