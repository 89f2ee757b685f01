// The break key on the stand-in PC (switch DOSDIGEST_BREAK_AFTER_READS): DOS
// finds it when the program asks for the input status (21h/0Bh), as every DOS
// does whatever BREAK says, and with DOSDIGEST_BREAK_ON at any call; it then echoes "^C" CR LF through the BIOS at the
// cursor and calls the real-mode handler of interrupt 23h. The stand-in runs
// the few real-mode instructions a handler may hold here; any other vector is
// the DPMI host's own path, which, as HDPMI32 does, lets the DOS call go on.
#include <cstdio>

#include "standin/dos/pc.h"

namespace standin {
namespace {

constexpr std::uint32_t break_vector = 0x23 * 4;

void video_call(std::uint8_t function, std::uint8_t al, std::uint16_t bx, std::uint16_t cx, std::uint16_t dx)
{
    dos::RealModeRegisters registers{};
    registers.eax = (std::uint32_t{function} << 8) | al;
    registers.ebx = bx;
    registers.ecx = cx;
    registers.edx = dx;
    video_service(registers);
}

// The BIOS teletype on the active page: the cell keeps its colour; LF on the
// last row scrolls the screen.
void teletype(const char* text)
{
    std::uint16_t page = static_cast<std::uint16_t>(peek(dos::bios_active_page) << 8);
    for (const char* at = text; *at != 0; ++at) {
        int row = cursor_row();
        int column = cursor_column();
        if (*at == '\r') {
            column = 0;
        } else if (*at == '\n') {
            if (row + 1 < screen_rows()) {
                row += 1;
            } else {
                video_call(0x06, 1, 0x0700, 0, static_cast<std::uint16_t>(((screen_rows() - 1) << 8) | (screen_columns() - 1)));
            }
        } else {
            video_call(0x09, static_cast<std::uint8_t>(*at),
                       static_cast<std::uint16_t>(page | screen_cell(row, column).attribute), 1, 0);
            if (++column == screen_columns()) column = screen_columns() - 1;
        }
        video_call(0x02, 0, page, 0, static_cast<std::uint16_t>((row << 8) | column));
    }
}

// Runs the handler at vector 23h: "mov byte [cs:disp16], imm8" (2E C6 06)
// and "iret" (CF), as the loader's handler and the side's are. A vector of 0
// stands for the host's own path.
void call_break_handler()
{
    std::uint16_t offset = peek_word(break_vector);
    std::uint16_t segment = peek_word(break_vector + 2);
    if (segment == 0 && offset == 0) return;
    for (int steps = 0; steps < 16; ++steps) {
        std::uint32_t at = std::uint32_t{segment} * 16 + offset;
        if (peek(at) == 0xCF) return;
        if (peek(at) == 0x2E && peek(at + 1) == 0xC6 && peek(at + 2) == 0x06) {
            poke(std::uint32_t{segment} * 16 + peek_word(at + 3), peek(at + 5));
            offset = static_cast<std::uint16_t>(offset + 6);
            continue;
        }
        break;
    }
    std::fprintf(stderr, "standin: the interrupt 23h handler at %04X:%04X is not modelled\n", segment, offset);
}

}  // namespace

void look_for_break_key()
{
    std::int64_t after = pc().switches.break_after_reads;
    if (after >= 0 && !pc().break_key_found && pc().file_reads >= static_cast<std::uint64_t>(after)) {
        pc().break_key_found = true;
        teletype("^C\r\n");
        call_break_handler();
    }
}

void input_status(dos::RealModeRegisters& registers)
{
    look_for_break_key();
    registers.eax &= 0xFFFFFF00u;  // AL 0: no character waiting
}

void psp_segment(dos::RealModeRegisters& registers)
{
    registers.ebx = (registers.ebx & 0xFFFF0000u) | program_segment_prefix;
}

}  // namespace standin
