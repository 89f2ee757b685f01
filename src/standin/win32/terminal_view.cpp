// The terminal view of the console model, drawn with ANSI/VT sequences.
// Terminal lines are numbered from the one the cursor stood on when the view
// started (line 0); buffer row r is shown on line r + shift. Lines are taken
// only when output reaches them, so the terminal's earlier content stays.
#include "standin/win32/terminal_view.h"

#include "standin/terminal_cells.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace standin {
namespace {

constexpr WORD plain_attributes = 0x07;  // shown in the terminal's own colours

struct View {
    bool started = false;
    std::int64_t shift = 0;
    std::int64_t lines_made = 0;  // lines 0 .. lines_made - 1 belong to the view
    std::int64_t terminal_rows = 0;
    std::int64_t first_kept = 0;  // the oldest line in shown
    std::deque<std::vector<CHAR_INFO>> shown;  // what lines first_kept.. show now
    std::int64_t line = 0;  // the terminal's cursor
    int column = 0;
    WORD colours = plain_attributes;
};

View view;

std::vector<CHAR_INFO> blank_line(int width)
{
    CHAR_INFO blank{};
    blank.Char.AsciiChar = ' ';
    blank.Attributes = plain_attributes;
    return std::vector<CHAR_INFO>(static_cast<std::size_t>(width), blank);
}

bool is_blank(const CHAR_INFO& cell)
{
    return (cell.Char.AsciiChar == ' ' || cell.Char.AsciiChar == 0) && cell.Attributes == plain_attributes;
}

bool same_cell(const CHAR_INFO& a, const CHAR_INFO& b)
{
    return a.Char.AsciiChar == b.Char.AsciiChar && a.Attributes == b.Attributes;
}

void set_colours(std::string& out, WORD attributes)
{
    if (attributes == view.colours) return;
    view.colours = attributes;
    if (attributes == plain_attributes) {
        out += "\033[0m";
        return;
    }
    out += "\033[" + colour_parameters(attributes, BackgroundHighBit::bright) + "m";
}

void move_to(std::string& out, std::int64_t line, int column)
{
    if (line < view.line) out += "\033[" + std::to_string(view.line - line) + "A";
    if (line > view.line) out += "\033[" + std::to_string(line - view.line) + "B";
    out += '\r';
    if (column > 0) out += "\033[" + std::to_string(column) + "C";
    view.line = line;
    view.column = column;
}

// Takes fresh lines up to line, scrolling the terminal at its bottom.
void make_lines(std::string& out, std::int64_t line, int width)
{
    if (line < view.lines_made) return;
    move_to(out, view.lines_made - 1, 0);
    set_colours(out, plain_attributes);
    while (view.lines_made <= line) {
        out += "\r\n";
        view.lines_made += 1;
        view.line += 1;
        view.shown.push_back(blank_line(width));
    }
    while (view.lines_made - view.first_kept > view.terminal_rows) {
        view.shown.pop_front();
        view.first_kept += 1;
    }
}

void draw_line(std::string& out, const ConsoleModel& model, std::int64_t line)
{
    int row = static_cast<int>(line - view.shift);
    if (row < 0 || row >= model.size.Y) return;
    std::vector<CHAR_INFO>& shown = view.shown[static_cast<std::size_t>(line - view.first_kept)];
    int width = model.size.X < static_cast<int>(shown.size()) ? model.size.X : static_cast<int>(shown.size());
    int first = 0;
    while (first < width && same_cell(shown[static_cast<std::size_t>(first)], model.at(first, row))) ++first;
    if (first == width) return;
    int last = width - 1;
    while (same_cell(shown[static_cast<std::size_t>(last)], model.at(last, row))) --last;
    move_to(out, line, first);
    for (int x = first; x <= last; ++x) {
        const CHAR_INFO& cell = model.at(x, row);
        set_colours(out, cell.Attributes);
        out += shown_character(static_cast<unsigned char>(cell.Char.AsciiChar));
        shown[static_cast<std::size_t>(x)] = cell;
    }
    view.column = last + 1;
}

void send(const std::string& out)
{
    const char* bytes = out.data();
    std::size_t length = out.size();
    while (length > 0) {
        ssize_t put = ::write(1, bytes, length);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        bytes += put;
        length -= static_cast<std::size_t>(put);
    }
}

}  // namespace

void view_start(const ConsoleModel& model)
{
    view = View{};
    view.started = true;
    view.shift = -model.window.Top;
    view.lines_made = 1;
    view.terminal_rows = model.window.Bottom - model.window.Top + 1;
    view.shown.push_back(blank_line(model.size.X));
}

void view_content_moved_up(int rows)
{
    if (view.started) view.shift += rows;
}

void view_refresh(const ConsoleModel& model)
{
    if (!view.started) return;
    std::string out;
    // The view reaches down to the cursor, or to the last row with something on it.
    int lowest = model.cursor.Y;
    for (int row = model.window.Bottom; row > lowest; --row) {
        bool empty = true;
        for (int x = 0; x < model.size.X && empty; ++x) empty = is_blank(model.at(x, row));
        if (!empty) {
            lowest = row;
            break;
        }
    }
    make_lines(out, lowest + view.shift, model.size.X);
    for (std::int64_t line = view.first_kept < 0 ? 0 : view.first_kept; line < view.lines_made; ++line) {
        draw_line(out, model, line);
    }
    std::int64_t cursor_line = model.cursor.Y + view.shift;
    if (cursor_line >= view.first_kept && cursor_line < view.lines_made) move_to(out, cursor_line, model.cursor.X);
    set_colours(out, plain_attributes);
    send(out);
}

}  // namespace standin
