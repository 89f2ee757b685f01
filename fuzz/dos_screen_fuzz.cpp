// Fuzz target: dosdigest's screen mode over the stand-in PC. Any sequence of
// texts, in any text or graphics mode and screen shape, from any cursor
// position, leaves the cursor on the screen, changes no byte of conventional
// memory outside the active text page and the BIOS cursor fields, and gives the
// cells and cursor of a plain terminal model written here (CR, LF, wrap at the
// right edge, scroll at the bottom, the owed wrap after a filled last row).
//
// Input: mode, shape, cursor column, cursor row, then print calls, each a kind
// byte (text, line, empty line) and a length byte before its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/machine.h"
#include "platform/dos/test_hooks.h"
#include "platform/services.h"
#include "standin/dos/pc.h"

namespace {

constexpr std::uint32_t bios_columns = 0x44A;
constexpr std::uint32_t bios_cursor_positions = 0x450;  // 8 pages of column, row
constexpr std::uint32_t bios_last_row = 0x484;
constexpr std::uint8_t grey_on_black = 0x07;

struct Shape {
    int columns;  // 0: as the mode sets it
    int rows;
};

constexpr std::uint8_t modes[] = {0x03, 0x07, 0x01, 0x12, 0x13};
constexpr Shape text_shapes[] = {{0, 0}, {80, 43}, {80, 50}, {132, 25}, {132, 60}, {2, 2}, {1, 2}};

void require(bool condition, const char* what)
{
    if (condition) return;
    std::fprintf(stderr, "dos screen: %s\n", what);
    std::abort();
}

struct Cell {
    std::uint8_t character;
    std::uint8_t attribute;
};

// What a terminal of the screen's shape shows for the same bytes: a model of
// the cursor rules of its own, byte by byte, apart on purpose from the one the
// sides share (platform/screen_text.h), which it checks.
struct Terminal {
    int columns;
    int rows;
    std::uint8_t blank_attribute;
    std::vector<Cell> cells;
    int row;
    int column;
    bool owed;

    Cell& at(int r, int c) { return cells[static_cast<std::size_t>(r * columns + c)]; }

    void next_row()
    {
        column = 0;
        if (row + 1 < rows) {
            ++row;
            return;
        }
        cells.erase(cells.begin(), cells.begin() + columns);
        cells.insert(cells.end(), static_cast<std::size_t>(columns), Cell{' ', blank_attribute});
    }

    void show(const std::string& bytes)
    {
        for (char byte : bytes) {
            if (owed) {
                next_row();
                owed = false;
            }
            if (byte == '\r') {
                column = 0;
            } else if (byte == '\n') {
                next_row();
            } else {
                at(row, column) = Cell{static_cast<std::uint8_t>(byte), grey_on_black};
                if (++column == columns) {
                    if (row + 1 < rows) {
                        column = 0;
                        ++row;
                    } else {
                        column = columns - 1;
                        owed = true;
                    }
                }
            }
        }
    }
};

void take_selector()
{
    std::uint16_t selector = 0;
    require(dos::allocate_descriptor(selector), "no descriptor");
    require(dos::set_segment_limit(selector, 0x10FFFF), "no limit");
    dos::startup_info().linear_memory_selector = selector;
}

std::uint32_t text_page()
{
    std::uint32_t base = standin::peek(0x449) == 7 ? dos::monochrome_text_memory : dos::colour_text_memory;
    return base + standin::peek_word(0x44E);
}

// The bytes that output may change: the BIOS cursor fields, the tick count
// (read by nobody here, but the timer's), and the text page in text modes.
struct Range {
    std::uint32_t first;
    std::uint32_t end;
};

void require_unchanged_outside(const std::vector<std::uint8_t>& before, std::vector<Range> allowed)
{
    const auto& after = standin::pc().memory;
    allowed.push_back({static_cast<std::uint32_t>(after.size()), static_cast<std::uint32_t>(after.size())});
    std::sort(allowed.begin(), allowed.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    std::uint32_t from = 0;
    for (const Range& range : allowed) {
        if (range.first > from && std::memcmp(&before[from], &after[from], range.first - from) != 0) {
            std::fprintf(stderr, "dos screen: memory between %05X and %05X changed outside the screen\n", from,
                         range.first);
            std::abort();
        }
        from = std::max(from, range.end);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) return 0;
    standin::Switches switches;
    std::uint8_t mode = modes[data[0] % sizeof modes];
    switches.screen_mode = mode;
    standin::reset(switches);
    standin::pc().render_on_terminal = false;
    standin::pc().print_screen_at_end = false;
    take_selector();
    dos::reset_console();

    const bool text = standin::is_text_mode();
    Shape shape = text ? text_shapes[data[1] % (sizeof text_shapes / sizeof text_shapes[0])] : Shape{0, 0};
    if (shape.columns != 0) {
        standin::poke_word(bios_columns, static_cast<std::uint16_t>(shape.columns));
        standin::poke(bios_last_row, static_cast<std::uint8_t>(shape.rows - 1));
    }
    const int columns = standin::screen_columns();
    const int rows = standin::screen_rows();
    const std::uint32_t page = text_page();
    const std::uint32_t page_bytes = 2u * static_cast<std::uint32_t>(columns * rows);

    // Something on the screen already, so that scrolling has to move it.
    Terminal model{columns, rows, static_cast<std::uint8_t>(text ? grey_on_black : 0), {}, 0, 0, false};
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            Cell cell{static_cast<std::uint8_t>('A' + (r * 7 + c) % 26), static_cast<std::uint8_t>(0x10 + (r + c) % 0x70)};
            model.cells.push_back(cell);
            if (text) {
                std::uint32_t at = page + 2u * static_cast<std::uint32_t>(r * columns + c);
                standin::poke(at, cell.character);
                standin::poke(at + 1, cell.attribute);
            } else {
                standin::pc().graphics_cells[static_cast<std::size_t>(r * columns + c)] =
                    standin::Cell{cell.character, cell.attribute};
            }
        }
    }
    model.column = data[2] % columns;
    model.row = data[3] % rows;
    standin::poke(bios_cursor_positions, static_cast<std::uint8_t>(model.column));
    standin::poke(bios_cursor_positions + 1, static_cast<std::uint8_t>(model.row));
    const std::vector<std::uint8_t> before(standin::pc().memory.begin(), standin::pc().memory.end());

    for (std::size_t at = 4; at + 2 <= size;) {
        int kind = data[at] % 3;
        std::size_t length = data[at + 1];
        at += 2;
        if (length > size - at) length = size - at;
        std::string bytes(reinterpret_cast<const char*>(data + at), length);
        at += length;
        if (kind == 0) {
            platform::print_text(Text(bytes.data(), bytes.size()));
        } else if (kind == 1) {
            platform::print_line(Text(bytes.data(), bytes.size()));
            bytes += "\r\n";
        } else {
            platform::print_empty_line();
            bytes = "\r\n";
        }
        model.show(bytes);
        require(standin::cursor_row() < rows && standin::cursor_column() < columns, "cursor off the screen");
        require(standin::cursor_row() == model.row && standin::cursor_column() == model.column,
                "cursor not where a terminal puts it");
    }

    std::vector<Range> allowed = {{bios_cursor_positions, bios_cursor_positions + 16},
                                  {dos::bios_tick_count, dos::bios_tick_count + 4}};
    if (text) allowed.push_back({page, page + page_bytes});
    require_unchanged_outside(before, allowed);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            standin::Cell shown = standin::screen_cell(r, c);
            const Cell& wanted = model.at(r, c);
            if (shown.character != wanted.character || shown.attribute != wanted.attribute) {
                std::fprintf(stderr, "dos screen: cell %d,%d holds %02X/%02X, a terminal shows %02X/%02X\n", r, c,
                             shown.character, shown.attribute, wanted.character, wanted.attribute);
                std::abort();
            }
        }
    }
    return 0;
}
