// One table of screen-mode scenarios that both sides run (tests/dos and
// tests/win32 console_test.cpp): the cursor rules as a terminal keeps them,
// on a screen of 10 columns and 4 rows (the DOS screen, or a Win32 console
// whose window is its whole buffer). Rows are given without trailing blanks.
#pragma once

#include <string>
#include <vector>

#include "platform/services.h"

namespace console_scenarios {

struct Step {
    enum Kind { text, line, empty_line, move_cursor };
    Kind kind;
    std::string bytes;  // text and line
    int row = 0;        // move_cursor: where another program put the cursor
    int column = 0;
};

struct Scenario {
    const char* name;
    std::vector<std::string> before;  // the screen's rows before the first step
    int start_row;
    int start_column;
    std::vector<Step> steps;
    std::vector<std::string> after;  // all four rows
    int cursor_row;
    int cursor_column;
};

constexpr int columns = 10;
constexpr int rows = 4;

inline Step text(const std::string& bytes) { return Step{Step::text, bytes}; }
inline Step line(const std::string& bytes) { return Step{Step::line, bytes}; }
inline Step empty_line() { return Step{Step::empty_line, ""}; }
inline Step move_cursor(int row, int column) { return Step{Step::move_cursor, "", row, column}; }

inline const std::vector<Scenario>& all()
{
    static const std::vector<Scenario> scenarios = {
        {"long text continues at the left edge of the next row", {}, 0, 0,
         {text("abcdefghijklmnopqrstuvwxy"), text("z")},
         {"abcdefghij", "klmnopqrst", "uvwxyz", ""}, 2, 6},
        {"CR to the left edge, LF to the left edge of the next row", {}, 0, 0,
         {text("ABCD\rX"), text("\nB"), empty_line(), text("z")},
         {"XBCD", "B", "z", ""}, 2, 1},
        {"a line as wide as the screen is followed by an empty row", {}, 0, 0,
         {line("0123456789"), text("NEXT")},
         {"0123456789", "", "NEXT", ""}, 2, 4},
        {"a full last row waits on its last column, nothing scrolled", {"A", "B", "C"}, 3, 0,
         {text("0123456789")},
         {"A", "B", "C", "0123456789"}, 3, 9},
        {"the waiting cursor makes the new row before the next text", {"A", "B", "C"}, 3, 0,
         {text("0123456789"), text("x")},
         {"B", "C", "0123456789", "x"}, 3, 1},
        {"a line as wide as the screen on the last row scrolls two rows", {"A", "B", "C"}, 3, 0,
         {line("0123456789")},
         {"C", "0123456789", "", ""}, 3, 0},
        {"the last column without a full row is written in place", {"A", "B", "C"}, 3, 0,
         {text("012345678"), text("Z")},
         {"A", "B", "C", "012345678Z"}, 3, 9},
        {"then the row is owed", {"A", "B", "C"}, 3, 0,
         {text("012345678"), text("Z"), text("Q")},
         {"B", "C", "012345678Z", "Q"}, 3, 1},
        {"the wait is dropped when the cursor was moved meanwhile", {"A", "B", "C"}, 3, 0,
         {text("0123456789"), move_cursor(1, 2), text("x")},
         {"A", "B x", "C", "0123456789"}, 1, 3},
    };
    return scenarios;
}

// The steps through the side's print services; move(row, column) puts the
// cursor where another program would.
template <typename Move>
void run_steps(const std::vector<Step>& steps, Move move)
{
    for (const Step& step : steps) {
        const Text bytes(step.bytes.data(), step.bytes.size());
        switch (step.kind) {
        case Step::text: platform::print_text(bytes); break;
        case Step::line: platform::print_line(bytes); break;
        case Step::empty_line: platform::print_empty_line(); break;
        case Step::move_cursor: move(step.row, step.column); break;
        }
    }
}

}  // namespace console_scenarios
