// kernel32's standard handles, WriteFile and console screen-buffer functions,
// over the console model and POSIX descriptors.
#include <errno.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "standin/win32/console_model.h"
#include "standin/win32/kernel32.h"
#include "standin/win32/switches.h"
#include "standin/win32/terminal_view.h"

namespace {

// What a HANDLE points to here. A handle is recognised by its address among the three objects
// below, and its fd is read only after that comparison.
struct HandleObject {
    int fd;
};
HandleObject standard_handles[3] = {{0}, {1}, {2}};
// The one handle that can have a console behind it; standard error and standard input never do.
HandleObject* const standard_output = &standard_handles[1];

// Owns the console. create_console and remove_console destroy the old model, so pointers and
// references taken from it earlier must not be used afterwards.
std::unique_ptr<standin::ConsoleModel> the_console;
bool console_tried = false;  // only one attempt to make it from the terminal

// A window as large as the terminal over a buffer of as many columns and, as a
// console window opens, 300 rows (or as many as the switch says).
void make_console_from_terminal()
{
    // Set before the early return, so that a refusal is final too and later calls do not ask
    // again.
    console_tried = true;
    if (!standin::switches().console_from_terminal || ::isatty(1) == 0) return;
    winsize size{};
    SHORT columns = 80;
    SHORT rows = 25;
    // A terminal that reports no size, or a single row or column, keeps the 80 by 25 above.
    if (::ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && size.ws_row > 1) {
        // The cap keeps the value within a SHORT, and the rows below the upper limit of the clamp
        // that follows.
        columns = static_cast<SHORT>(std::min<int>(size.ws_col, 1000));
        rows = static_cast<SHORT>(std::min<int>(size.ws_row, 1000));
    }
    // The buffer is never shorter than the window: with 50 terminal rows, a setting of 300 stays
    // 300 and a setting of 10 becomes 50.
    std::int64_t buffer_rows = std::clamp<std::int64_t>(standin::switches().console_buffer_rows, rows, 9999);
    standin::ConsoleModel& model =
        standin::create_console(COORD{columns, static_cast<SHORT>(buffer_rows)}, columns, rows);
    // create_console leaves this false, as tests need it; from here on changed() draws.
    model.on_terminal = true;
    standin::view_start(model);
}

// Null means that the handle is no console, which the console functions answer with FALSE. The
// first query for standard output may create the console.
standin::ConsoleModel* console_of(HANDLE handle)
{
    if (handle != standard_output) return nullptr;
    if (!the_console && !console_tried) make_console_from_terminal();
    return the_console.get();
}

// Called at the end of each operation that alters the model, once all its cells are in place. A
// console made by a test draws nothing.
void changed(const standin::ConsoleModel& model)
{
    if (model.on_terminal) standin::view_refresh(model);
}

bool inside(const standin::ConsoleModel& model, int x, int y)
{
    return x >= 0 && y >= 0 && x < model.size.X && y < model.size.Y;
}

// The part of rect that lies inside the buffer (and inside clip, when given);
// false when nothing does.
bool clip_rect(const standin::ConsoleModel& model, SMALL_RECT rect, const SMALL_RECT* clip, SMALL_RECT& out)
{
    // Cutting cells 70 to 90 to an 80-column buffer leaves 70 to 79.
    int left = std::max<int>(rect.Left, 0);
    int top = std::max<int>(rect.Top, 0);
    int right = std::min<int>(rect.Right, model.size.X - 1);
    int bottom = std::min<int>(rect.Bottom, model.size.Y - 1);
    if (clip != nullptr) {
        left = std::max<int>(left, clip->Left);
        top = std::max<int>(top, clip->Top);
        right = std::min<int>(right, clip->Right);
        bottom = std::min<int>(bottom, clip->Bottom);
    }
    // Filled in even when the result is false; its edges are then crossed and no use to the
    // caller.
    out = SMALL_RECT{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right),
                     static_cast<SHORT>(bottom)};
    return left <= right && top <= bottom;
}

// The window that shows the cursor, moved as little as it can be.
void follow_cursor(standin::ConsoleModel& model)
{
    SMALL_RECT& w = model.window;
    // Differences of inclusive edges, one less than the size. Adding them back to the new Top and
    // Left keeps the window's size.
    int height = w.Bottom - w.Top;
    int width = w.Right - w.Left;
    if (model.cursor.Y < w.Top) w.Top = model.cursor.Y;
    // The cursor becomes the bottom row: with a window of rows 0 to 24 and the cursor at 30, Top
    // is 30 - 24 = 6 and Bottom 30.
    if (model.cursor.Y > w.Bottom) w.Top = static_cast<SHORT>(model.cursor.Y - height);
    w.Bottom = static_cast<SHORT>(w.Top + height);
    if (model.cursor.X < w.Left) w.Left = model.cursor.X;
    if (model.cursor.X > w.Right) w.Left = static_cast<SHORT>(model.cursor.X - width);
    w.Right = static_cast<SHORT>(w.Left + width);
}

// Standard output's share of the output faults; returns what this call may take.
bool output_allowance(DWORD wanted, DWORD& allowed, bool& stall)
{
    // False makes the write fail; stall makes it succeed with nothing written. Both limits are
    // measured against output_bytes, which WriteFile advances by what really went out.
    standin::Win32Switches& s = standin::switches();
    allowed = wanted;
    stall = false;
    if (s.output_call_limit > 0 && allowed > s.output_call_limit) allowed = static_cast<DWORD>(s.output_call_limit);
    // A negative limit is off. The write that reaches the limit is cut short, and the next one
    // fails: with a limit of 100 and 90 bytes out, a write of 20 is allowed 10.
    if (s.output_fails_after >= 0) {
        if (s.output_bytes >= s.output_fails_after) return false;
        std::int64_t room = s.output_fails_after - s.output_bytes;
        if (allowed > room) allowed = static_cast<DWORD>(room);
    }
    // Works on what the limits above left over, so the smallest of them wins.
    if (s.output_stalls_after >= 0) {
        std::int64_t room = s.output_stalls_after - s.output_bytes;
        if (room <= 0) {
            allowed = 0;
            stall = true;
        } else if (allowed > room) {
            allowed = static_cast<DWORD>(room);
        }
    }
    return true;
}

}  // namespace

namespace standin {

// One character for each column, so the length is size.X whatever the row holds.
std::string ConsoleModel::row_text(int y) const
{
    std::string text;
    for (int x = 0; x < size.X; ++x) text += at(x, y).Char.AsciiChar;
    return text;
}

ConsoleModel& create_console(COORD size, SHORT window_width, SHORT window_height, WORD attributes)
{
    the_console = std::make_unique<ConsoleModel>();
    ConsoleModel& model = *the_console;
    model.size = size;
    model.attributes = attributes;
    CHAR_INFO blank{};
    blank.Char.AsciiChar = ' ';
    blank.Attributes = attributes;
    model.cells.assign(static_cast<std::size_t>(size.X) * static_cast<std::size_t>(size.Y), blank);
    // Edges are inclusive and the window is no larger than the buffer: 80 columns give Right = 79.
    model.window = SMALL_RECT{0, 0, static_cast<SHORT>(std::min(window_width, size.X) - 1),
                              static_cast<SHORT>(std::min(window_height, size.Y) - 1)};
    model.cursor = COORD{0, 0};
    console_tried = true;
    return model;
}

ConsoleModel* console()
{
    return console_of(standard_output);
}

void remove_console()
{
    the_console.reset();
    // Without this the next query would try to make a console from the terminal again.
    console_tried = true;
}

}  // namespace standin

// The handles are addresses of static objects, so they stay valid for the whole run and are the
// same at each call.
HANDLE GetStdHandle(DWORD nStdHandle)
{
    switch (nStdHandle) {
    case STD_INPUT_HANDLE: return &standard_handles[0];
    case STD_OUTPUT_HANDLE: return &standard_handles[1];
    case STD_ERROR_HANDLE: return &standard_handles[2];
    default: return INVALID_HANDLE_VALUE;
    }
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED)
{
    // Cleared first, so that each failure below, and a stall, reports 0 bytes.
    if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
    auto* handle = static_cast<HandleObject*>(hFile);
    if (handle != &standard_handles[0] && handle != &standard_handles[1] && handle != &standard_handles[2]) {
        return FALSE;
    }
    const char* bytes = static_cast<const char*>(lpBuffer);
    DWORD length = nNumberOfBytesToWrite;
    standin::Win32Switches& s = standin::switches();
    if (handle == standard_output) {
        bool stall = false;
        // length goes in by value as the wish and comes back by reference as the allowance.
        if (!output_allowance(length, length, stall)) return FALSE;
        if (stall) return TRUE;
        // A capture takes the place of descriptor 1, yet its bytes count towards the output limits
        // just the same.
        if (s.output_capture != nullptr) {
            s.output_capture->append(bytes, length);
            s.output_bytes += length;
            if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = length;
            return TRUE;
        }
    }
    ssize_t put;
    do {
        // Only an interrupted call is repeated. A short write is passed on as TRUE with the
        // smaller count, and the rest is left to the caller.
        put = ::write(handle->fd, bytes, length);
    } while (put < 0 && errno == EINTR);
    if (put < 0) return FALSE;
    if (handle == standard_output) s.output_bytes += put;
    if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = static_cast<DWORD>(put);
    return TRUE;
}

// The console is a character device, as on Windows; otherwise what the
// descriptor is.
DWORD GetFileType(HANDLE hFile)
{
    auto* handle = static_cast<HandleObject*>(hFile);
    if (handle != &standard_handles[0] && handle != &standard_handles[1] && handle != &standard_handles[2]) {
        return FILE_TYPE_UNKNOWN;
    }
    // Asked before the descriptor, so a console that a test created counts as one even when
    // descriptor 1 is a file or a pipe.
    if (console_of(handle) != nullptr) return FILE_TYPE_CHAR;
    struct stat status{};
    if (::fstat(handle->fd, &status) != 0) return FILE_TYPE_UNKNOWN;
    if (S_ISCHR(status.st_mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_DISK;
}

BOOL GetConsoleScreenBufferInfo(HANDLE hConsoleOutput, PCONSOLE_SCREEN_BUFFER_INFO lpConsoleScreenBufferInfo)
{
    standin::ConsoleModel* model = console_of(hConsoleOutput);
    if (model == nullptr || lpConsoleScreenBufferInfo == nullptr) return FALSE;
    CONSOLE_SCREEN_BUFFER_INFO& info = *lpConsoleScreenBufferInfo;
    info.dwSize = model->size;
    info.dwCursorPosition = model->cursor;
    info.wAttributes = model->attributes;
    info.srWindow = model->window;
    // The extent of the present window, plus 1 for the inclusive edges.
    info.dwMaximumWindowSize = COORD{static_cast<SHORT>(model->window.Right - model->window.Left + 1),
                                     static_cast<SHORT>(model->window.Bottom - model->window.Top + 1)};
    return TRUE;
}

BOOL WriteConsoleOutputA(HANDLE hConsoleOutput, const CHAR_INFO* lpBuffer, COORD dwBufferSize,
                         COORD dwBufferCoord, PSMALL_RECT lpWriteRegion)
{
    standin::ConsoleModel* model = console_of(hConsoleOutput);
    if (model == nullptr || lpBuffer == nullptr || lpWriteRegion == nullptr) return FALSE;
    model->output_calls += 1;
    // The region, cut to the buffer and to what the source holds from its corner.
    SMALL_RECT wanted = *lpWriteRegion;
    // What the source holds to the right of and below its starting corner: 10 columns from column
    // 4 on leave 6, so a region starting at Left 20 ends at 25 at most.
    int source_columns = dwBufferSize.X - dwBufferCoord.X;
    int source_rows = dwBufferSize.Y - dwBufferCoord.Y;
    wanted.Right = static_cast<SHORT>(std::min<int>(wanted.Right, wanted.Left + source_columns - 1));
    wanted.Bottom = static_cast<SHORT>(std::min<int>(wanted.Bottom, wanted.Top + source_rows - 1));
    SMALL_RECT region;
    if (!clip_rect(*model, wanted, nullptr, region)) {
        // Nothing to write is still a success; the caller gets back an empty region, each far edge
        // one before its near edge.
        lpWriteRegion->Right = static_cast<SHORT>(lpWriteRegion->Left - 1);
        lpWriteRegion->Bottom = static_cast<SHORT>(lpWriteRegion->Top - 1);
        return TRUE;
    }
    for (int y = region.Top; y <= region.Bottom; ++y) {
        for (int x = region.Left; x <= region.Right; ++x) {
            // Measured from the Left and Top asked for, not the cut ones: with Left at -2, buffer
            // column 0 takes the third source column. That is why the caller's region is replaced
            // only after the loop.
            int sx = dwBufferCoord.X + (x - lpWriteRegion->Left);
            int sy = dwBufferCoord.Y + (y - lpWriteRegion->Top);
            model->at(x, y) = lpBuffer[sy * dwBufferSize.X + sx];
        }
    }
    *lpWriteRegion = region;
    changed(*model);
    return TRUE;
}

BOOL ScrollConsoleScreenBufferA(HANDLE hConsoleOutput, const SMALL_RECT* lpScrollRectangle,
                                const SMALL_RECT* lpClipRectangle, COORD dwDestinationOrigin,
                                const CHAR_INFO* lpFill)
{
    standin::ConsoleModel* model = console_of(hConsoleOutput);
    if (model == nullptr || lpScrollRectangle == nullptr || lpFill == nullptr) return FALSE;
    model->scroll_calls += 1;
    SMALL_RECT source;
    // A source wholly outside the buffer is an error, while a clip rectangle wholly outside it,
    // below, is a success that changes nothing.
    if (!clip_rect(*model, *lpScrollRectangle, nullptr, source)) return FALSE;
    SMALL_RECT clip{0, 0, static_cast<SHORT>(model->size.X - 1), static_cast<SHORT>(model->size.Y - 1)};
    if (lpClipRectangle != nullptr && !clip_rect(*model, *lpClipRectangle, nullptr, clip)) return TRUE;

    int width = source.Right - source.Left + 1;
    int height = source.Bottom - source.Top + 1;
    // A copy, because source and destination usually overlap and the source is filled before the
    // destination is written.
    std::vector<CHAR_INFO> moved;
    moved.reserve(static_cast<std::size_t>(width * height));
    for (int y = source.Top; y <= source.Bottom; ++y) {
        for (int x = source.Left; x <= source.Right; ++x) moved.push_back(model->at(x, y));
    }
    // The source is emptied first; the destination then takes what was moved.
    for (int y = source.Top; y <= source.Bottom; ++y) {
        for (int x = source.Left; x <= source.Right; ++x) {
            // The clip rectangle guards the emptied cells as well as the moved ones; outside it
            // nothing changes.
            if (x >= clip.Left && x <= clip.Right && y >= clip.Top && y <= clip.Bottom) model->at(x, y) = *lpFill;
        }
    }
    // Moving rows 1 to 299 to row 0 puts row 1 in row 0 and so on; row 299 gets no new content and
    // keeps the fill.
    for (int dy = 0; dy < height; ++dy) {
        for (int dx = 0; dx < width; ++dx) {
            int x = dwDestinationOrigin.X + dx;
            int y = dwDestinationOrigin.Y + dy;
            // The destination may hang over any edge, with a negative origin too; cells that land
            // outside are lost.
            if (!inside(*model, x, y) || x < clip.Left || x > clip.Right || y < clip.Top || y > clip.Bottom) continue;
            model->at(x, y) = moved[static_cast<std::size_t>(dy * width + dx)];
        }
    }
    // Whole rows moving up is what a terminal's own scrolling shows.
    if (model->on_terminal && source.Left == 0 && source.Right == model->size.X - 1 && dwDestinationOrigin.X == 0 &&
        dwDestinationOrigin.Y < source.Top && source.Bottom == model->size.Y - 1 && lpClipRectangle == nullptr) {
        // Told before the refresh in changed(), with the number of rows moved: from row 3 to row 0
        // is 3.
        standin::view_content_moved_up(source.Top - dwDestinationOrigin.Y);
    }
    changed(*model);
    return TRUE;
}

namespace {

// Both fills: nLength cells from dwWriteCoord on, in reading order, cut at the
// end of the buffer.
template <typename Fill>
BOOL fill_cells(HANDLE hConsoleOutput, DWORD nLength, COORD dwWriteCoord, LPDWORD lpNumberWritten, Fill fill)
{
    standin::ConsoleModel* model = console_of(hConsoleOutput);
    // The start must lie in the buffer, but the length may run past it.
    if (model == nullptr || !inside(*model, dwWriteCoord.X, dwWriteCoord.Y)) return FALSE;
    std::size_t first = static_cast<std::size_t>(dwWriteCoord.Y * model->size.X + dwWriteCoord.X);
    // In a buffer of 80 by 25, which is 2000 cells, a start at column 70 of row 24 is cell 1990,
    // so a length of 20 is cut to 10.
    std::size_t count = std::min<std::size_t>(nLength, model->cells.size() - first);
    for (std::size_t i = 0; i < count; ++i) fill(model->cells[first + i]);
    if (lpNumberWritten != nullptr) *lpNumberWritten = static_cast<DWORD>(count);
    changed(*model);
    return TRUE;
}

}  // namespace

// Changes the colours and leaves the characters; FillConsoleOutputCharacterA does the reverse, so
// blanking cells completely takes both.
BOOL FillConsoleOutputAttribute(HANDLE hConsoleOutput, WORD wAttribute, DWORD nLength, COORD dwWriteCoord,
                                LPDWORD lpNumberOfAttrsWritten)
{
    return fill_cells(hConsoleOutput, nLength, dwWriteCoord, lpNumberOfAttrsWritten,
                      [wAttribute](CHAR_INFO& cell) { cell.Attributes = wAttribute; });
}

BOOL FillConsoleOutputCharacterA(HANDLE hConsoleOutput, CHAR cCharacter, DWORD nLength, COORD dwWriteCoord,
                                 LPDWORD lpNumberOfCharsWritten)
{
    return fill_cells(hConsoleOutput, nLength, dwWriteCoord, lpNumberOfCharsWritten,
                      [cCharacter](CHAR_INFO& cell) { cell.Char.AsciiChar = cCharacter; });
}

// A position outside the buffer is refused and changes nothing. One outside the window is fine:
// the window moves to show it.
BOOL SetConsoleCursorPosition(HANDLE hConsoleOutput, COORD dwCursorPosition)
{
    standin::ConsoleModel* model = console_of(hConsoleOutput);
    if (model == nullptr || !inside(*model, dwCursorPosition.X, dwCursorPosition.Y)) return FALSE;
    model->cursor = dwCursorPosition;
    follow_cursor(*model);
    changed(*model);
    return TRUE;
}

BOOL SetConsoleWindowInfo(HANDLE hConsoleOutput, BOOL bAbsolute, const SMALL_RECT* lpConsoleWindow)
{
    standin::ConsoleModel* model = console_of(hConsoleOutput);
    if (model == nullptr || lpConsoleWindow == nullptr) return FALSE;
    SMALL_RECT w = *lpConsoleWindow;
    // Each edge moves by its own offset: with a window of rows 0 to 24, Top 1 and Bottom 1 give
    // rows 1 to 25, and unequal offsets resize it.
    if (!bAbsolute) {
        w.Left = static_cast<SHORT>(model->window.Left + w.Left);
        w.Top = static_cast<SHORT>(model->window.Top + w.Top);
        w.Right = static_cast<SHORT>(model->window.Right + w.Right);
        w.Bottom = static_cast<SHORT>(model->window.Bottom + w.Bottom);
    }
    // A window that does not fit is refused whole, not cut, and the old one stays.
    if (w.Left < 0 || w.Top < 0 || w.Left > w.Right || w.Top > w.Bottom || w.Right >= model->size.X ||
        w.Bottom >= model->size.Y) {
        return FALSE;
    }
    // Counted only once the window is accepted, whereas the output and scroll counters also count
    // calls that end up changing no cell.
    model->window_calls += 1;
    model->window = w;
    changed(*model);
    return TRUE;
}
