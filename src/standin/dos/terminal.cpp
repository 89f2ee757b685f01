// The stand-in's screen shown on the host: on a terminal as a region of fresh
// rows below what the terminal already showed, redrawn in place once the
// program goes on from its output (light grey on black as the cells say);
// rows that scroll off the DOS screen stay above the region as the terminal's
// own history. Off a terminal, a forced screen is printed as plain rows when
// the program ends.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "standin/dos/pc.h"
#include "standin/terminal_cells.h"

namespace standin {
namespace {

int shown = 0;          // terminal rows the region holds
int region_first = 0;   // DOS row at the region's top
int terminal_line = 0;  // the terminal cursor's row within the region
bool touched = false;   // the screen changed since it was last drawn

void emit(const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t written = ::write(1, text.data() + done, text.size() - done);
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

void terminal_size(int& columns, int& rows)
{
    winsize size{};
    columns = 80;
    rows = 25;
    if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    }
}

bool is_blank(const Cell& cell)
{
    return (cell.character == ' ' || cell.character == 0) && (cell.attribute & 0x70) == 0;
}

int last_used_row()
{
    for (int row = screen_rows() - 1; row >= 0; --row) {
        for (int column = 0; column < screen_columns(); ++column) {
            if (!is_blank(screen_cell(row, column))) return row;
        }
    }
    return -1;
}

std::string row_text(int row, int width)
{
    int end = std::min(screen_columns(), width);
    while (end > 0 && is_blank(screen_cell(row, end - 1))) --end;
    std::string text;
    int attribute = -1;
    for (int column = 0; column < end; ++column) {
        Cell cell = screen_cell(row, column);
        if (cell.attribute != attribute) {
            attribute = cell.attribute;
            text += "\x1b[" + colour_parameters(cell.attribute, BackgroundHighBit::blink) + "m";
        }
        text += shown_character(cell.character);
    }
    text += "\x1b[0m\x1b[K";
    return text;
}

void move_to_line(std::string& out, int line)
{
    if (line < terminal_line) out += "\x1b[" + std::to_string(terminal_line - line) + "A";
    if (line > terminal_line) out += "\x1b[" + std::to_string(line - terminal_line) + "B";
    out += "\r";
    terminal_line = line;
}

// The region's top goes down by lines: the rows above it are left as they are.
void advance_region(std::string& out, int lines)
{
    if (shown == 0) return;
    move_to_line(out, shown - 1);
    for (int i = 0; i < lines; ++i) out += "\r\n";
    terminal_line = shown - 1;
}

}  // namespace

void terminal_touched()
{
    touched = true;
}

void terminal_show()
{
    if (!touched || !pc().render_on_terminal) return;
    touched = false;
    int width = 0;
    int height = 0;
    terminal_size(width, height);
    int needed = std::max({shown + region_first, cursor_row() + 1, last_used_row() + 1});
    needed = std::min(needed, screen_rows());
    std::string out;
    int room = std::max(1, height - 1);
    if (needed - region_first > room) {
        int step = needed - room - region_first;
        advance_region(out, step);
        region_first += step;
    }
    int count = needed - region_first;
    move_to_line(out, 0);
    for (int i = 0; i < count; ++i) {
        out += row_text(region_first + i, width);
        if (i + 1 < count) out += "\r\n";
    }
    terminal_line = count - 1;
    shown = count;
    int target = std::clamp(cursor_row() - region_first, 0, count - 1);
    move_to_line(out, target);
    if (cursor_column() > 0) out += "\x1b[" + std::to_string(cursor_column() + 1) + "G";
    emit(out);
}

void terminal_scrolled(int rows)
{
    if (!pc().render_on_terminal) return;
    terminal_show();  // the rows as they were, before they move up
    if (shown == 0) return;
    std::string out;
    advance_region(out, rows);
    emit(out);
}

void terminal_finish()
{
    if (pc().render_on_terminal) {
        terminal_show();
        if (shown == 0) return;
        std::string out;
        int last = std::max(cursor_row(), last_used_row()) - region_first;
        last = std::clamp(last, 0, shown - 1);
        bool line_used = cursor_column() > 0 || last_used_row() - region_first >= last;
        move_to_line(out, last);
        if (line_used) out += "\r\n";
        emit(out);
        shown = 0;
        return;
    }
    if (!pc().print_screen_at_end) return;
    std::string out;
    for (int row = 0; row <= last_used_row(); ++row) out += screen_row_text(row) + "\n";
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t written = ::write(pc().output_fd, out.data() + done, out.size() - done);
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace standin
