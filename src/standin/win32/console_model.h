// The stand-in's console: one screen buffer of character cells with their
// attributes, a window onto it and a cursor, behind the standard output handle.
// Made from the terminal when standard output is one (and then shown there), or
// by tests, which inspect it directly.
#pragma once

#include <string>
#include <vector>

#include "standin/win32/kernel32.h"

namespace standin {

struct ConsoleModel {
    COORD size{};        // the screen buffer, in columns and rows
    COORD cursor{};
    SMALL_RECT window{};  // the visible part of the buffer, edges inclusive
    WORD attributes = 0;  // the current attributes, for new text
    std::vector<CHAR_INFO> cells;  // row by row
    // Calls that changed something, so that tests can see how text arrived.
    unsigned output_calls = 0;  // WriteConsoleOutputA
    unsigned scroll_calls = 0;  // ScrollConsoleScreenBufferA
    unsigned window_calls = 0;  // SetConsoleWindowInfo
    bool on_terminal = false;

    CHAR_INFO& at(int x, int y) { return cells[static_cast<std::size_t>(y * size.X + x)]; }
    const CHAR_INFO& at(int x, int y) const { return cells[static_cast<std::size_t>(y * size.X + x)]; }
    // The characters of row y, trailing blanks included.
    std::string row_text(int y) const;
};

// A console with a blank buffer of that size in these attributes, the window at
// the top left of the buffer and the cursor in its corner. It replaces any other.
ConsoleModel& create_console(COORD size, SHORT window_width, SHORT window_height, WORD attributes = 0x07);
// The console, if there is one (made from the terminal on first use if it can be).
ConsoleModel* console();
// No console from now on: GetConsoleScreenBufferInfo fails.
void remove_console();

}  // namespace standin
