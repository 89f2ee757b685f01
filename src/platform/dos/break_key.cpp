// The break key during a run of the DOS build. DOS finds the key only when it
// looks, prints "^C" and calls interrupt 23h; under a DPMI host (HDPMI32) that
// call ends in the host, which lets the program go on to the end of its input.
// So the side points the real-mode vector 23h, in the vector table at linear
// 0, straight at a handler of its own in its PSP, which notes the key and
// returns; each read of the input asks DOS to look (21h/0Bh), then reads the
// note. DOS gives vectors 22h to 24h back from the PSP when a program ends;
// the side gives this one back itself before that.
//
// Before the side's handler, from the loader's first instruction, the
// loader's own handler holds the vector and notes the key in the loader's
// information block; the side takes that note over, so a key pressed at any
// moment of the start stops the run at its first read.
#include "platform/dos/break_key.h"

#include "platform/dos/dos_calls.h"
#include "platform/dos/machine.h"

namespace dos {
namespace {

constexpr std::uint32_t break_vector = 0x23 * 4;  // offset, then segment

std::uint32_t previous_vector = 0;
std::uint32_t handler_vector = 0;  // 0: not pointed at the handler
std::uint32_t flag_linear = 0;
std::uint16_t psp_segment = 0;

// Notes made by a handler that held the vector before this one: the loader's,
// or ours before someone moved the vector away.
bool noted_before = false;

bool byte_set(std::uint16_t memory, std::uint32_t linear)
{
    std::uint8_t value = 0;
    read_memory(memory, linear, &value, 1);
    return value != 0;
}

// Writes the handler into the PSP and points the vector at it, unless it
// points there already.
void point_vector_at_handler(std::uint16_t memory)
{
    if (psp_segment == 0) psp_segment = dos_psp_segment();  // the program's for good
    std::uint16_t psp = psp_segment;
    std::uint32_t handler = (std::uint32_t{psp} << 16) | break_handler_at;
    std::uint32_t vector = read_dword(memory, break_vector);
    if (vector == handler) return;
    if (handler_vector != 0 && byte_set(memory, flag_linear)) noted_before = true;
    std::uint32_t handler_linear = std::uint32_t{psp} * 16 + break_handler_at;
    write_memory(memory, handler_linear, break_handler_code, sizeof break_handler_code);
    previous_vector = vector;
    write_memory(memory, break_vector, &handler, 4);
    handler_vector = handler;
    flag_linear = std::uint32_t{psp} * 16 + break_flag_at;
    // After the vector moved: a key noted by the loader up to here counts.
    std::uint32_t loader_note = startup_info().loader_break_key_linear;
    if (loader_note != 0 && byte_set(memory, loader_note)) noted_before = true;
}

}  // namespace

void hold_break_key()
{
    std::uint16_t memory = startup_info().linear_memory_selector;
    if (memory != 0) point_vector_at_handler(memory);
}

// Without the selector for linear memory the key is left to DOS and the host.
bool break_key_pressed()
{
    std::uint16_t memory = startup_info().linear_memory_selector;
    if (memory != 0) point_vector_at_handler(memory);
    dos_input_status();
    if (memory == 0 || handler_vector == 0) return false;
    return noted_before || byte_set(memory, flag_linear);
}

void release_break_key()
{
    std::uint16_t memory = startup_info().linear_memory_selector;
    // Someone who hooked the vector after us keeps it.
    if (memory != 0 && handler_vector != 0 && read_dword(memory, break_vector) == handler_vector) {
        write_memory(memory, break_vector, &previous_vector, 4);
    }
    handler_vector = 0;
    noted_before = false;
}

}  // namespace dos
