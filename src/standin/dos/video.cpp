// The display of the stand-in PC: video modes in the BIOS data area, text
// memory for the text modes, a grid of character cells for graphics modes
// (where only the BIOS draws text), and the int 10h functions the side calls.
#include <algorithm>
#include <cstdio>

#include "standin/dos/pc.h"

namespace standin {
namespace {

using dos::bios_active_page;
using dos::bios_columns;
using dos::bios_crtc_port;
using dos::bios_cursor_positions;
using dos::bios_last_row;
using dos::bios_page_offset;
using dos::bios_page_size;
using dos::bios_video_mode;

// The character grid of one mode: its size in cells, and whether the cells lie in text memory
// (text true) or in the graphics_cells grid. set_video_mode fills the BIOS fields from it, and the
// size queries fall back on it where a field is 0.
struct ModeShape {
    int columns;
    int rows;
    bool text;
};

// A mode that is not listed counts as 80 by 25 graphics, so its cells go to the grid and never to
// text memory.
ModeShape shape_of(std::uint8_t mode)
{
    switch (mode) {
    case 0x00:
    case 0x01: return {40, 25, true};
    case 0x02:
    case 0x03:
    case 0x07: return {80, 25, true};
    // 320 by 200 pixels in characters of 8 by 8: 320 / 8 = 40 columns, 200 / 8 = 25 rows.
    case 0x04:
    case 0x05:
    case 0x0D:
    case 0x13: return {40, 25, false};
    case 0x11:
    case 0x12: return {80, 30, false};
    default: return {80, 25, false};
    }
}

// Start of the page on display. It reads the mode and the page offset back from the BIOS area, so
// set_video_mode must store both before it calls this.
std::uint32_t text_memory()
{
    std::uint32_t base = peek(bios_video_mode) == dos::monochrome_mode ? dos::monochrome_text_memory
                                                                       : dos::colour_text_memory;
    return base + peek_word(bios_page_offset);
}

// Two bytes a cell, the character and then its attribute: at 80 columns, row 1 column 2 lies 2 *
// (80 + 2) = 164 bytes in. The range is the caller's to check.
std::uint32_t cell_address(int row, int column)
{
    return text_memory() + 2u * static_cast<std::uint32_t>(row * screen_columns() + column);
}

// Cells off the screen are dropped without a word; write_characters relies on that when its run
// passes the last row.
void put_cell(int row, int column, Cell cell)
{
    if (row < 0 || row >= screen_rows() || column < 0 || column >= screen_columns()) return;
    if (is_text_mode()) {
        poke(cell_address(row, column), cell.character);
        poke(cell_address(row, column) + 1, cell.attribute);
    } else {
        pc().graphics_cells[static_cast<std::size_t>(row * screen_columns() + column)] = cell;
    }
}

// BH, cut to 0 to 7, because the cursor table holds eight pairs of bytes.
std::uint8_t page_of(const dos::RealModeRegisters& registers)
{
    return static_cast<std::uint8_t>((registers.ebx >> 8) & 7);
}

// DH is the row and DL the column, while the table keeps the column first. The position is stored
// unchecked, and for the page in BH, which need not be the active one.
void set_cursor(const dos::RealModeRegisters& registers)
{
    std::uint32_t at = bios_cursor_positions + 2u * page_of(registers);
    poke(at, static_cast<std::uint8_t>(registers.edx & 0xFF));
    poke(at + 1, static_cast<std::uint8_t>((registers.edx >> 8) & 0xFF));
    terminal_touched();
}

// 06h: the window moves up by AL rows (AL 0 blanks it); new rows get BH.
void scroll_up(const dos::RealModeRegisters& registers)
{
    int lines = static_cast<int>(registers.eax & 0xFF);
    Cell blank{' ', static_cast<std::uint8_t>((registers.ebx >> 8) & 0xFF)};
    // CH and CL are the top left corner, DH and DL the bottom right one, both inclusive. The right
    // and bottom edges are cut to the screen, so a window given as 0 to 255 covers just what is
    // there.
    int top = static_cast<int>((registers.ecx >> 8) & 0xFF);
    int left = static_cast<int>(registers.ecx & 0xFF);
    int bottom = std::min(static_cast<int>((registers.edx >> 8) & 0xFF), screen_rows() - 1);
    int right = std::min(static_cast<int>(registers.edx & 0xFF), screen_columns() - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    // With lines equal to the height, every source row falls below the window, so all rows turn
    // blank.
    if (lines == 0 || lines > height) lines = height;
    bool whole_screen = top == 0 && left == 0 && bottom == screen_rows() - 1 && right == screen_columns() - 1;
    if (whole_screen) terminal_scrolled(lines);
    // Top down, so that each row is read before it is overwritten. Scrolling rows 0 to 24 by 1,
    // row 0 takes row 1, and row 24 would need row 25, so it gets the blank.
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            int from = row + lines;
            put_cell(row, column, from <= bottom ? screen_cell(from, column) : blank);
        }
    }
    terminal_touched();
}

// 09h: AL with attribute BL, CX times from the cursor on; the cursor stays.
void write_characters(const dos::RealModeRegisters& registers)
{
    std::uint32_t at = bios_cursor_positions + 2u * page_of(registers);
    int column = peek(at);
    int row = peek(at + 1);
    Cell cell{static_cast<std::uint8_t>(registers.eax & 0xFF), static_cast<std::uint8_t>(registers.ebx & 0xFF)};
    // CX of 0 writes nothing. A run goes on at column 0 of the next row and does not scroll at the
    // end of the screen.
    for (std::uint32_t i = 0; i < (registers.ecx & 0xFFFF); ++i) {
        put_cell(row, column, cell);
        if (++column == screen_columns()) {
            column = 0;
            ++row;
        }
    }
    terminal_touched();
}

}  // namespace

// Stores the mode's fields, homes the cursor of all eight pages and blanks the cells. The mode
// byte and the page offset go in before text_memory is called, which depends on them.
void set_video_mode(std::uint8_t mode)
{
    ModeShape shape = shape_of(mode);
    poke(bios_video_mode, mode);
    const Switches& switches = pc().switches;
    // A switch can leave this field, and the row field below, at 0; screen_columns and screen_rows
    // then use the mode's shape.
    poke_word(bios_columns, switches.bios_columns_unset ? 0 : static_cast<std::uint16_t>(shape.columns));
    poke_word(bios_page_size, static_cast<std::uint16_t>(shape.columns * shape.rows * 2));
    poke_word(bios_page_offset, 0);
    for (std::uint32_t i = 0; i < 16; ++i) poke(bios_cursor_positions + i, 0);
    poke(bios_active_page, 0);
    poke_word(bios_crtc_port, mode == dos::monochrome_mode ? 0x3B4 : 0x3D4);
    // The number of the last row, not the count: 25 rows are stored as 24.
    poke(bios_last_row, switches.bios_rows_unset ? 0 : static_cast<std::uint8_t>(shape.rows - 1));
    pc().graphics_cells.assign(static_cast<std::size_t>(shape.columns * shape.rows), Cell{' ', 0x07});
    if (shape.text) {
        // The blank page straight into text memory: cell by cell through the
        // checked pokes it was a tenth of a small run's time, before the banner.
        std::uint8_t* cell = &pc().memory[text_memory()];
        for (int i = 0; i < shape.columns * shape.rows; ++i) {
            cell[2 * i] = ' ';
            cell[2 * i + 1] = 0x07;
        }
    }
}

// The screen as the adapter shows it: what the BIOS fields say, or the mode's
// own shape where a BIOS leaves a field at 0.
int screen_columns()
{
    int columns = peek_word(bios_columns);
    return columns != 0 ? columns : shape_of(peek(bios_video_mode)).columns;
}

int screen_rows()
{
    int last_row = peek(bios_last_row);
    return last_row != 0 ? last_row + 1 : shape_of(peek(bios_video_mode)).rows;
}

// Read from the mode byte at each call, so it decides anew where put_cell and screen_cell find a
// cell.
bool is_text_mode()
{
    return shape_of(peek(bios_video_mode)).text;
}

Cell screen_cell(int row, int column)
{
    if (row < 0 || row >= screen_rows() || column < 0 || column >= screen_columns()) return Cell{};
    if (!is_text_mode()) return pc().graphics_cells[static_cast<std::size_t>(row * screen_columns() + column)];
    return Cell{peek(cell_address(row, column)), peek(cell_address(row, column) + 1)};
}

// Blanks and NULs at the end are dropped, so an empty row gives "".
std::string screen_row_text(int row)
{
    std::string text;
    for (int column = 0; column < screen_columns(); ++column) text.push_back(static_cast<char>(screen_cell(row, column).character));
    while (!text.empty() && (text.back() == ' ' || text.back() == 0)) text.pop_back();
    return text;
}

int cursor_row()
{
    return peek(bios_cursor_positions + 2u * (peek(bios_active_page) & 7) + 1);
}

int cursor_column()
{
    return peek(bios_cursor_positions + 2u * (peek(bios_active_page) & 7));
}

// AH selects the function. One that is not modelled leaves the registers as they were and is
// reported on standard error.
void video_service(dos::RealModeRegisters& registers)
{
    std::uint8_t function = static_cast<std::uint8_t>((registers.eax >> 8) & 0xFF);
    switch (function) {
    case 0x02: return set_cursor(registers);
    case 0x06: return scroll_up(registers);
    case 0x09: return write_characters(registers);
    case 0x0F:
        // AH takes the columns and AL the mode, the upper half of EAX staying: 80 columns in mode
        // 3 give AX = 5003h.
        registers.eax = (registers.eax & 0xFFFF0000u) |
                        static_cast<std::uint32_t>((screen_columns() << 8) | peek(bios_video_mode));
        registers.ebx = (registers.ebx & 0xFFFF00FFu) | (std::uint32_t{peek(bios_active_page)} << 8);
        return;
    default: std::fprintf(stderr, "standin: interrupt 10h function %02Xh is not modelled\n", function);
    }
}

}  // namespace standin
