// Console output of windigest: into the console screen buffer through the Win32
// console functions, or byte for byte through WriteFile when standard output
// is redirected. The mode is chosen at the first output and kept.
#include <cstddef>

#include "platform/services.h"
#include "platform/win32/win32_api.h"
#include "platform/screen_text.h"
#include "platform/win32/test_hooks.h"
#include "platform/win32/win32_side.h"

namespace {

enum class ConsoleMode { not_chosen, screen, stream };

ConsoleMode console_mode = ConsoleMode::not_chosen;
HANDLE output_handle = nullptr;

// After a run filled the window's last row to its right edge, the cursor waits
// on the last column; the next output first makes the new row. The wait holds
// only while the cursor is still where this side left it.
bool wrap_waiting = false;
COORD waiting_at{};

// HX's kernel32 on DOS answers GetConsoleScreenBufferInfo for a standard
// output redirected to a file too: only a character device is taken for the
// screen (on Windows a console always is one).
void choose_console_mode()
{
    output_handle = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    bool screen = output_handle != nullptr && output_handle != INVALID_HANDLE_VALUE &&
                  GetConsoleScreenBufferInfo(output_handle, &info) != 0 && info.dwSize.X > 1 &&
                  info.srWindow.Bottom - info.srWindow.Top + 1 > 1 &&
                  GetFileType(output_handle) == FILE_TYPE_CHAR;
    console_mode = screen ? ConsoleMode::screen : ConsoleMode::stream;
}

// ---- Stream mode.

void write_stream(const char* bytes, std::size_t length)
{
    while (length > 0) {
        DWORD chunk = length > 0x10000000 ? 0x10000000 : static_cast<DWORD>(length);
        DWORD written = 0;
        if (WriteFile(output_handle, bytes, chunk, &written, nullptr) == 0) return;  // the rest is dropped
        // Success with nothing taken would repeat for ever: the text ends here.
        if (written == 0) return;
        if (written > chunk) written = chunk;
        bytes += written;
        length -= written;
    }
}

// ---- Screen mode.

constexpr SHORT run_capacity = 256;

// One output's view of the screen buffer, and the run of cells not yet stored.
struct Screen {
    COORD size;
    SMALL_RECT window;
    COORD cursor;
    WORD attributes;
    CHAR_INFO run[run_capacity];
    SHORT run_length;
    SHORT run_left;
};

void store_run(Screen& screen)
{
    if (screen.run_length == 0) return;
    COORD run_size{screen.run_length, 1};
    SMALL_RECT region{screen.run_left, screen.cursor.Y, static_cast<SHORT>(screen.run_left + screen.run_length - 1),
                      screen.cursor.Y};
    WriteConsoleOutputA(output_handle, screen.run, run_size, COORD{0, 0}, &region);
    screen.run_length = 0;
}

// Moves the buffer's contents up one row and blanks the freed last row.
void scroll_buffer(Screen& screen)
{
    SHORT last_row = static_cast<SHORT>(screen.size.Y - 1);
    SMALL_RECT moved{0, 1, static_cast<SHORT>(screen.size.X - 1), last_row};
    CHAR_INFO fill;
    fill.Char.AsciiChar = ' ';
    fill.Attributes = screen.attributes;
    ScrollConsoleScreenBufferA(output_handle, &moved, nullptr, COORD{0, 0}, &fill);
    DWORD done = 0;
    COORD row_start{0, last_row};
    FillConsoleOutputAttribute(output_handle, screen.attributes, static_cast<DWORD>(screen.size.X), row_start, &done);
    FillConsoleOutputCharacterA(output_handle, ' ', static_cast<DWORD>(screen.size.X), row_start, &done);
}

// The cursor to the left edge of the next row: the window moves down the buffer
// while it can; only at the buffer's end does the contents scroll.
void new_row(Screen& screen)
{
    store_run(screen);
    screen.cursor.X = 0;
    if (screen.cursor.Y < screen.size.Y - 1) {
        screen.cursor.Y += 1;
        if (screen.cursor.Y > screen.window.Bottom) {
            SHORT down = static_cast<SHORT>(screen.cursor.Y - screen.window.Bottom);
            SMALL_RECT moved{screen.window.Left, static_cast<SHORT>(screen.window.Top + down), screen.window.Right,
                             static_cast<SHORT>(screen.window.Bottom + down)};
            if (SetConsoleWindowInfo(output_handle, TRUE, &moved) != 0) screen.window = moved;
        }
    } else {
        scroll_buffer(screen);
    }
}

// Whether making a new row would move the window or scroll the buffer.
bool on_last_row(const Screen& screen)
{
    return screen.cursor.Y >= screen.window.Bottom || screen.cursor.Y >= screen.size.Y - 1;
}

void put_cell(Screen& screen, char byte)
{
    if (screen.run_length == run_capacity) store_run(screen);
    if (screen.run_length == 0) screen.run_left = screen.cursor.X;
    CHAR_INFO& cell = screen.run[screen.run_length++];
    cell.Char.AsciiChar = byte;
    cell.Attributes = screen.attributes;
    screen.cursor.X += 1;
}

// The screen buffer as the shared cursor rules drive it (platform/screen_text.h).
struct ScreenCursor {
    Screen& screen;

    std::uint32_t columns() const { return static_cast<std::uint32_t>(screen.size.X); }
    std::uint32_t column() const { return static_cast<std::uint32_t>(screen.cursor.X); }
    void put_cells(const char* bytes, std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i) put_cell(screen, bytes[i]);
    }
    void carriage_return()
    {
        store_run(screen);
        screen.cursor.X = 0;
    }
    void new_row() { ::new_row(screen); }
    bool on_last_row() const { return ::on_last_row(screen); }
    void wait_on_last_column()
    {
        store_run(screen);
        screen.cursor.X = static_cast<SHORT>(screen.size.X - 1);
    }
};

void write_screen(const char* bytes, std::size_t length)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(output_handle, &info) == 0) return;
    Screen screen;
    screen.size = info.dwSize;
    screen.window = info.srWindow;
    screen.cursor = info.dwCursorPosition;
    screen.attributes = info.wAttributes;
    screen.run_length = 0;
    screen.run_left = 0;
    ScreenCursor cursor{screen};
    bool waiting = platform::show_screen_text(cursor, bytes, static_cast<std::uint32_t>(length),
                                              wrap_waiting && waiting_at.X == screen.cursor.X &&
                                                  waiting_at.Y == screen.cursor.Y);
    store_run(screen);
    SetConsoleCursorPosition(output_handle, screen.cursor);
    wrap_waiting = waiting;
    waiting_at = screen.cursor;
}

void write_console(const char* bytes, std::size_t length)
{
    if (console_mode == ConsoleMode::not_chosen) choose_console_mode();
    if (console_mode == ConsoleMode::screen) {
        write_screen(bytes, length);
    } else {
        write_stream(bytes, length);
    }
}

}  // namespace

namespace platform {

void print_text(const Text& text)
{
    write_console(text.data(), text.length());
}

void print_line(const Text& text)
{
    write_console(text.data(), text.length());
    write_console("\r\n", 2);
}

void print_empty_line()
{
    write_console("\r\n", 2);
}

}  // namespace platform

namespace win32 {

// For tests only (test_hooks.h): the mode is chosen once a run.
void forget_console_mode()
{
    console_mode = ConsoleMode::not_chosen;
    output_handle = nullptr;
    wrap_waiting = false;
}

}  // namespace win32
