// Console output of the DOS build. Screen mode behaves like a terminal over
// the BIOS's text screen: CR to the left edge, LF to the next row, wrap at the
// right edge, scroll at the bottom; light grey on black whatever was there.
// Stream mode hands the bytes to handle 1 unchanged, at once.
#include "platform/dos/dos_calls.h"
#include "platform/dos/machine.h"
#include "platform/dos/pc_facts.h"
#include "platform/dos/test_hooks.h"
#include "platform/screen_text.h"
#include "platform/services.h"

namespace dos {
namespace {

constexpr std::uint8_t light_grey_on_black = 0x07;
constexpr std::uint8_t black = 0x00;

enum class ConsoleMode : std::uint8_t { undecided, screen, stream };

ConsoleMode chosen_mode = ConsoleMode::undecided;

// After output that filled the last row, the cursor waits on its last column;
// the wrap is still owed when the next output finds the cursor where we left it.
bool wrap_owed = false;
std::uint8_t owed_row = 0;
std::uint8_t owed_column = 0;

struct Screen {
    std::uint16_t selector;
    std::uint8_t mode;
    bool text_mode;
    std::uint32_t memory;  // text memory of the active page
    std::uint8_t page;
    std::uint16_t columns;
    std::uint16_t rows;
    std::uint16_t row;
    std::uint16_t column;
};

std::uint8_t read_byte(std::uint16_t selector, std::uint32_t address)
{
    std::uint8_t value = 0;
    read_memory(selector, address, &value, 1);
    return value;
}

std::uint16_t read_word(std::uint16_t selector, std::uint32_t address)
{
    std::uint8_t bytes[2] = {};
    read_memory(selector, address, bytes, 2);
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

Screen read_screen()
{
    Screen screen{};
    screen.selector = startup_info().linear_memory_selector;
    std::uint16_t selector = screen.selector;
    screen.mode = static_cast<std::uint8_t>(read_byte(selector, bios_video_mode) & 0x7F);
    screen.text_mode = screen.mode <= 3 || screen.mode == monochrome_mode;
    screen.page = read_byte(selector, bios_active_page);
    screen.columns = read_word(selector, bios_columns);
    if (screen.columns == 0) screen.columns = 80;
    std::uint8_t last_row = read_byte(selector, bios_last_row);
    screen.rows = last_row == 0 ? 25 : static_cast<std::uint16_t>(last_row + 1);
    std::uint32_t cursor = bios_cursor_positions + 2u * (screen.page & 7);
    screen.column = read_byte(selector, cursor);
    screen.row = read_byte(selector, cursor + 1);
    if (screen.column >= screen.columns) screen.column = static_cast<std::uint16_t>(screen.columns - 1);
    if (screen.row >= screen.rows) screen.row = static_cast<std::uint16_t>(screen.rows - 1);
    std::uint32_t base = screen.mode == monochrome_mode ? monochrome_text_memory : colour_text_memory;
    screen.memory = base + read_word(selector, bios_page_offset);
    return screen;
}

void video_call(std::uint8_t function, std::uint8_t al, std::uint16_t bx, std::uint16_t cx, std::uint16_t dx)
{
    RealModeRegisters registers{};
    registers.eax = (std::uint32_t{function} << 8) | al;
    registers.ebx = bx;
    registers.ecx = cx;
    registers.edx = dx;
    simulate_interrupt(0x10, registers);
}

void set_cursor(const Screen& screen)
{
    video_call(0x02, 0, static_cast<std::uint16_t>(screen.page << 8), 0,
               static_cast<std::uint16_t>((screen.row << 8) | screen.column));
}

void scroll_one_row(const Screen& screen)
{
    std::uint8_t fill = screen.text_mode ? light_grey_on_black : black;
    video_call(0x06, 1, static_cast<std::uint16_t>(fill << 8), 0,
               static_cast<std::uint16_t>(((screen.rows - 1) << 8) | (screen.columns - 1)));
}

void line_feed(Screen& screen)
{
    screen.column = 0;
    if (screen.row + 1 < screen.rows) {
        screen.row += 1;
    } else {
        scroll_one_row(screen);
    }
}

// One run of character cells on the cursor's row, never past the right edge.
void put_cells(const Screen& screen, const char* bytes, std::uint32_t count)
{
    if (!screen.text_mode) {
        // No text memory in graphics modes: the BIOS draws each character.
        Screen at = screen;
        for (std::uint32_t i = 0; i < count; ++i) {
            set_cursor(at);
            video_call(0x09, static_cast<std::uint8_t>(bytes[i]),
                       static_cast<std::uint16_t>((screen.page << 8) | light_grey_on_black), 1, 0);
            at.column += 1;
        }
        return;
    }
    constexpr std::uint32_t cells_per_store = 128;
    std::uint8_t cells[cells_per_store * 2];
    std::uint32_t address = screen.memory + 2u * (std::uint32_t{screen.row} * screen.columns + screen.column);
    for (std::uint32_t done = 0; done < count;) {
        std::uint32_t piece = count - done < cells_per_store ? count - done : cells_per_store;
        for (std::uint32_t i = 0; i < piece; ++i) {
            cells[2 * i] = static_cast<std::uint8_t>(bytes[done + i]);
            cells[2 * i + 1] = light_grey_on_black;
        }
        write_memory(screen.selector, address + 2 * done, cells, 2 * piece);
        done += piece;
    }
}

// The screen as the shared cursor rules drive it (platform/screen_text.h).
struct ScreenCursor {
    Screen& screen;

    std::uint32_t columns() const { return screen.columns; }
    std::uint32_t column() const { return screen.column; }
    void put_cells(const char* bytes, std::uint32_t count)
    {
        dos::put_cells(screen, bytes, count);
        screen.column = static_cast<std::uint16_t>(screen.column + count);
    }
    void carriage_return() { screen.column = 0; }
    void new_row() { line_feed(screen); }
    bool on_last_row() const { return screen.row + 1 >= screen.rows; }
    void wait_on_last_column() { screen.column = static_cast<std::uint16_t>(screen.columns - 1); }
};

void show_on_screen(const char* bytes, std::uint32_t length)
{
    if (length == 0) return;
    Screen screen = read_screen();
    ScreenCursor cursor{screen};
    bool owed = platform::show_screen_text(cursor, bytes, length,
                                           wrap_owed && screen.row == owed_row && screen.column == owed_column);
    set_cursor(screen);
    wrap_owed = owed;
    owed_row = static_cast<std::uint8_t>(screen.row);
    owed_column = static_cast<std::uint8_t>(screen.column);
}

// Stream mode: no buffering of our own, so every print is written at once;
// a failing write is not reported.
void write_stream(const char* bytes, std::uint32_t length, bool line_end)
{
    static const char crlf[2] = {'\r', '\n'};
    std::uint32_t done = 0;
    if (line_end && length + 2 <= transfer_size()) {
        // Text and line end in one DOS call; whatever DOS leaves is tried once more.
        transfer_write(0, bytes, length);
        transfer_write(length, crlf, 2);
        if (!dos_write(standard_output, length + 2, done).ok || done == 0) return;
        if (done >= length) {
            write_to_handle(standard_output, crlf + (done - length), length + 2 - done);
            return;
        }
    }
    std::uint32_t written = done + write_to_handle(standard_output, bytes + done, length - done);
    if (line_end && written == length) write_to_handle(standard_output, crlf, 2);
}

// The mode, chosen at the first output of the run (IOCTL 4400h on handle 1).
ConsoleMode console_mode()
{
    if (chosen_mode == ConsoleMode::undecided) {
        std::uint16_t information = 0;
        bool console = dos_device_information(standard_output, information).ok &&
                       (information & device_console_bits) == device_console_bits;
        chosen_mode = console ? ConsoleMode::screen : ConsoleMode::stream;
    }
    return chosen_mode;
}

void show(const char* bytes, std::uint32_t length, bool line_end)
{
    if (console_mode() == ConsoleMode::stream) {
        write_stream(bytes, length, line_end);
        return;
    }
    show_on_screen(bytes, length);
    if (line_end) show_on_screen("\r\n", 2);
}

}  // namespace

// For tests only (test_hooks.h): a run chooses the mode once.
void reset_console()
{
    chosen_mode = ConsoleMode::undecided;
    wrap_owed = false;
}

}  // namespace dos

namespace platform {

void print_text(const Text& text)
{
    dos::show(text.data(), static_cast<std::uint32_t>(text.length()), false);
}

void print_line(const Text& text)
{
    dos::show(text.data(), static_cast<std::uint32_t>(text.length()), true);
}

void print_empty_line()
{
    dos::show("", 0, true);
}

}  // namespace platform
