// Fuzz target: windigest's screen mode over the stand-in console. For any
// buffer and window shape, cursor and texts, every console call the side makes
// stays inside the screen buffer (the calls are wrapped at link time and
// checked before the stand-in sees them), the cursor stays in the buffer and
// in the window, and the cells, cursor and window are those of a terminal
// model written here: CR, LF, wrap at the right edge, the window moving down
// the buffer and the buffer scrolling only at its end, the waiting wrap after
// a filled last row.
//
// Input: buffer width and height, window width and height, window left and
// top, cursor column and row, attributes; then print calls, each a kind byte
// (text, line, empty line) and a length byte before its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/win32/test_hooks.h"
#include "standin/win32/console_model.h"
#include "standin/win32/kernel32.h"

namespace {

void require(bool condition, const char* what)
{
    if (condition) return;
    std::fprintf(stderr, "win32 console: %s\n", what);
    std::abort();
}

const standin::ConsoleModel& model()
{
    standin::ConsoleModel* console = standin::console();
    require(console != nullptr, "no console");
    return *console;
}

bool in_buffer(int x, int y)
{
    return x >= 0 && y >= 0 && x < model().size.X && y < model().size.Y;
}

void require_rect_in_buffer(const SMALL_RECT& rect, const char* what)
{
    require(rect.Left <= rect.Right && rect.Top <= rect.Bottom, what);
    require(in_buffer(rect.Left, rect.Top) && in_buffer(rect.Right, rect.Bottom), what);
}

}  // namespace

// ---- The side's console calls, checked on their way to the stand-in
// (linked with --wrap on each function's name).
extern "C" {
BOOL __real_WriteConsoleOutputA(HANDLE, const CHAR_INFO*, COORD, COORD, PSMALL_RECT);
BOOL __real_ScrollConsoleScreenBufferA(HANDLE, const SMALL_RECT*, const SMALL_RECT*, COORD, const CHAR_INFO*);
BOOL __real_FillConsoleOutputAttribute(HANDLE, WORD, DWORD, COORD, LPDWORD);
BOOL __real_FillConsoleOutputCharacterA(HANDLE, CHAR, DWORD, COORD, LPDWORD);
BOOL __real_SetConsoleCursorPosition(HANDLE, COORD);
BOOL __real_SetConsoleWindowInfo(HANDLE, BOOL, const SMALL_RECT*);

BOOL __wrap_WriteConsoleOutputA(HANDLE handle, const CHAR_INFO* cells, COORD cells_size, COORD from,
                                PSMALL_RECT region)
{
    require(region != nullptr, "write without a region");
    require_rect_in_buffer(*region, "cells written outside the buffer");
    require(from.X >= 0 && from.Y >= 0 && region->Right - region->Left < cells_size.X - from.X &&
                region->Bottom - region->Top < cells_size.Y - from.Y,
            "a region larger than the cells given");
    return __real_WriteConsoleOutputA(handle, cells, cells_size, from, region);
}

BOOL __wrap_ScrollConsoleScreenBufferA(HANDLE handle, const SMALL_RECT* rect, const SMALL_RECT* clip, COORD to,
                                       const CHAR_INFO* fill)
{
    require(rect != nullptr && fill != nullptr, "scroll without a rectangle or fill");
    require_rect_in_buffer(*rect, "scroll of a rectangle outside the buffer");
    require(in_buffer(to.X, to.Y), "scroll to outside the buffer");
    if (clip != nullptr) require_rect_in_buffer(*clip, "clip outside the buffer");
    return __real_ScrollConsoleScreenBufferA(handle, rect, clip, to, fill);
}

BOOL __wrap_FillConsoleOutputAttribute(HANDLE handle, WORD attributes, DWORD count, COORD at, LPDWORD done)
{
    require(in_buffer(at.X, at.Y), "attribute fill outside the buffer");
    require(std::size_t{count} <= model().cells.size() - static_cast<std::size_t>(at.Y * model().size.X + at.X),
            "attribute fill past the buffer's end");
    return __real_FillConsoleOutputAttribute(handle, attributes, count, at, done);
}

BOOL __wrap_FillConsoleOutputCharacterA(HANDLE handle, CHAR character, DWORD count, COORD at, LPDWORD done)
{
    require(in_buffer(at.X, at.Y), "character fill outside the buffer");
    require(std::size_t{count} <= model().cells.size() - static_cast<std::size_t>(at.Y * model().size.X + at.X),
            "character fill past the buffer's end");
    return __real_FillConsoleOutputCharacterA(handle, character, count, at, done);
}

BOOL __wrap_SetConsoleCursorPosition(HANDLE handle, COORD at)
{
    require(in_buffer(at.X, at.Y), "cursor set outside the buffer");
    return __real_SetConsoleCursorPosition(handle, at);
}

BOOL __wrap_SetConsoleWindowInfo(HANDLE handle, BOOL absolute, const SMALL_RECT* window)
{
    require(window != nullptr && absolute != 0, "window not given absolutely");
    require_rect_in_buffer(*window, "window outside the buffer");
    const SMALL_RECT& now = model().window;
    require(window->Right - window->Left == now.Right - now.Left && window->Bottom - window->Top == now.Bottom - now.Top,
            "window resized");
    return __real_SetConsoleWindowInfo(handle, absolute, window);
}
}  // extern "C"

namespace {

// What a terminal shows: the same rules over plain fields, byte by byte, in a
// model of its own, apart on purpose from the one the sides share
// (platform/screen_text.h), which it checks.
struct Terminal {
    int width;
    int height;
    SMALL_RECT window;
    int x;
    int y;
    WORD attributes;
    std::vector<CHAR_INFO> cells;
    bool waiting;

    CHAR_INFO& at(int cx, int cy) { return cells[static_cast<std::size_t>(cy * width + cx)]; }

    void next_row()
    {
        x = 0;
        if (y < height - 1) {
            ++y;
            if (y > window.Bottom) {
                int down = y - window.Bottom;
                window.Top = static_cast<SHORT>(window.Top + down);
                window.Bottom = static_cast<SHORT>(window.Bottom + down);
            }
            return;
        }
        CHAR_INFO blank{};
        blank.Char.AsciiChar = ' ';
        blank.Attributes = attributes;
        cells.erase(cells.begin(), cells.begin() + width);
        cells.insert(cells.end(), static_cast<std::size_t>(width), blank);
    }

    // The window moves as little as it must to show the cursor.
    void follow_cursor()
    {
        int rows = window.Bottom - window.Top;
        int columns = window.Right - window.Left;
        if (y < window.Top) window.Top = static_cast<SHORT>(y);
        if (y > window.Bottom) window.Top = static_cast<SHORT>(y - rows);
        window.Bottom = static_cast<SHORT>(window.Top + rows);
        if (x < window.Left) window.Left = static_cast<SHORT>(x);
        if (x > window.Right) window.Left = static_cast<SHORT>(x - columns);
        window.Right = static_cast<SHORT>(window.Left + columns);
    }

    void show(const std::string& bytes)
    {
        for (char byte : bytes) {
            if (waiting) {
                next_row();
                waiting = false;
            }
            if (byte == '\r') {
                x = 0;
            } else if (byte == '\n') {
                next_row();
            } else {
                at(x, y).Char.AsciiChar = byte;
                at(x, y).Attributes = attributes;
                if (++x >= width) {
                    if (y >= window.Bottom || y >= height - 1) {
                        x = width - 1;
                        waiting = true;
                    } else {
                        next_row();
                    }
                }
            }
        }
        follow_cursor();
    }
};

void compare(const Terminal& terminal)
{
    const standin::ConsoleModel& shown = model();
    require(shown.cursor.X == terminal.x && shown.cursor.Y == terminal.y, "cursor not where a terminal puts it");
    require(in_buffer(shown.cursor.X, shown.cursor.Y), "cursor outside the buffer");
    const SMALL_RECT& w = shown.window;
    require(shown.cursor.X >= w.Left && shown.cursor.X <= w.Right && shown.cursor.Y >= w.Top && shown.cursor.Y <= w.Bottom,
            "cursor outside the window");
    require(w.Left == terminal.window.Left && w.Top == terminal.window.Top && w.Right == terminal.window.Right &&
                w.Bottom == terminal.window.Bottom,
            "window not where a terminal has it");
    for (std::size_t i = 0; i < terminal.cells.size(); ++i) {
        if (shown.cells[i].Char.AsciiChar != terminal.cells[i].Char.AsciiChar ||
            shown.cells[i].Attributes != terminal.cells[i].Attributes) {
            std::fprintf(stderr, "win32 console: cell %zu,%zu differs from a terminal's\n", i % terminal.width,
                         i / terminal.width);
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t header = 9;
    if (size < header) return 0;
    const SHORT width = static_cast<SHORT>(2 + data[0] % 299);
    const SHORT height = static_cast<SHORT>(2 + data[1] % 199);
    const SHORT window_width = static_cast<SHORT>(1 + data[2] % width);
    const SHORT window_height = static_cast<SHORT>(2 + data[3] % (height - 1));
    const SHORT left = static_cast<SHORT>(data[4] % (width - window_width + 1));
    const SHORT top = static_cast<SHORT>(data[5] % (height - window_height + 1));
    const COORD cursor{static_cast<SHORT>(data[6] % width), static_cast<SHORT>(data[7] % height)};
    const WORD attributes = data[8];

    standin::ConsoleModel& console = standin::create_console(COORD{width, height}, window_width, window_height, attributes);
    console.window = SMALL_RECT{left, top, static_cast<SHORT>(left + window_width - 1),
                                static_cast<SHORT>(top + window_height - 1)};
    console.cursor = cursor;
    win32::forget_console_mode();

    Terminal terminal{width, height, console.window, cursor.X, cursor.Y, attributes, {}, false};
    // Something in the buffer already, so that scrolling has to move it.
    for (std::size_t i = 0; i < console.cells.size(); ++i) {
        console.cells[i].Char.AsciiChar = static_cast<char>('A' + i % 26);
        console.cells[i].Attributes = static_cast<WORD>(0x100 + i % 0x70);
    }
    terminal.cells = console.cells;

    for (std::size_t at = header; at + 2 <= size;) {
        int kind = data[at] % 3;
        std::size_t length = data[at + 1];
        at += 2;
        if (length > size - at) length = size - at;
        std::string bytes(reinterpret_cast<const char*>(data + at), length);
        at += length;
        if (kind == 0) {
            platform::print_text(Text(bytes.data(), bytes.size()));
            terminal.show(bytes);
        } else if (kind == 1) {
            platform::print_line(Text(bytes.data(), bytes.size()));
            terminal.show(bytes);
            terminal.show("\r\n");
        } else {
            platform::print_empty_line();
            terminal.show("\r\n");
        }
        compare(terminal);
    }
    return 0;
}
