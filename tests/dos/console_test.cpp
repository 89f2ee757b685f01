// The console of the DOS build: the screen model (text memory, wrapping,
// scrolling, colours, monochrome and graphics modes) and stream mode.
#include <gtest/gtest.h>

#include <string>

#include "common/console_scenarios.h"
#include "pc_fixture.h"
#include "platform/dos/test_hooks.h"
#include "platform/services.h"

namespace {

class ScreenTest : public PcTest {
protected:
    void SetUp() override
    {
        PcTest::SetUp();
        use_mode(3);
    }

    void use_mode(int mode)
    {
        standin::Switches switches;
        switches.screen_mode = mode;
        restart(switches);
        standin::pc().render_on_terminal = false;
        standin::pc().print_screen_at_end = false;
    }

    static void put_cursor(int row, int column)
    {
        int page = standin::peek(0x462);
        standin::poke(0x450 + 2 * page, static_cast<std::uint8_t>(column));
        standin::poke(0x451 + 2 * page, static_cast<std::uint8_t>(row));
    }

    static void expect_cursor(int row, int column)
    {
        EXPECT_EQ(standin::cursor_row(), row);
        EXPECT_EQ(standin::cursor_column(), column);
    }

    // Rows 0..count-1 say "ROW n".
    static void label_rows(int count)
    {
        for (int row = 0; row < count; ++row) {
            std::string label = "ROW " + std::to_string(row);
            for (std::size_t i = 0; i < label.size(); ++i) {
                std::uint32_t at = dos::colour_text_memory + 2u * static_cast<std::uint32_t>(row * 80 + static_cast<int>(i));
                standin::poke(at, static_cast<std::uint8_t>(label[i]));
            }
        }
    }
};

TEST_F(ScreenTest, StandardOutputOnTheConsoleIsScreenMode)
{
    std::string output = capture_standard_output();
    standin::pc().output = standin::OutputKind::console;
    platform::print_line("HELLO");
    EXPECT_EQ(standin::screen_row_text(0), "HELLO");
    expect_cursor(1, 0);
    EXPECT_EQ(read_file(output), "");
}

// The scenarios both sides run, on a text screen of their shape.
TEST_F(ScreenTest, CursorRulesOfBothSides)
{
    namespace cs = console_scenarios;
    for (const cs::Scenario& scenario : cs::all()) {
        SCOPED_TRACE(scenario.name);
        use_mode(3);
        standin::poke_word(0x44A, cs::columns);
        standin::poke(0x484, cs::rows - 1);
        for (std::size_t row = 0; row < scenario.before.size(); ++row) {
            for (std::size_t i = 0; i < scenario.before[row].size(); ++i) {
                std::uint32_t at = dos::colour_text_memory + 2u * static_cast<std::uint32_t>(row * cs::columns + i);
                standin::poke(at, static_cast<std::uint8_t>(scenario.before[row][i]));
            }
        }
        put_cursor(scenario.start_row, scenario.start_column);
        cs::run_steps(scenario.steps, put_cursor);
        for (int row = 0; row < cs::rows; ++row) {
            EXPECT_EQ(standin::screen_row_text(row), scenario.after[static_cast<std::size_t>(row)]) << "row " << row;
        }
        expect_cursor(scenario.cursor_row, scenario.cursor_column);
    }
}

TEST_F(ScreenTest, WritesLightGreyOnBlackWhateverTheScreenHeld)
{
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            std::uint32_t at = dos::colour_text_memory + 2u * static_cast<std::uint32_t>(row * 80 + column);
            standin::poke(at, '#');
            standin::poke(at + 1, 0x1E);
        }
    }
    put_cursor(24, 0);
    platform::print_line("AB");
    standin::Cell a = standin::screen_cell(23, 0);  // scrolled up one row
    EXPECT_EQ(a.character, 'A');
    EXPECT_EQ(a.attribute, 0x07);
    EXPECT_EQ(standin::screen_cell(23, 1).attribute, 0x07);
    EXPECT_EQ(standin::screen_cell(23, 2).character, '#');
    EXPECT_EQ(standin::screen_cell(23, 2).attribute, 0x1E);
    standin::Cell blank = standin::screen_cell(24, 40);  // the row the scroll brought in
    EXPECT_EQ(blank.character, ' ');
    EXPECT_EQ(blank.attribute, 0x07);
}

TEST_F(ScreenTest, MonochromeTextMemoryIsAtB0000)
{
    use_mode(7);
    platform::print_line("MONO");
    EXPECT_EQ(standin::peek(dos::monochrome_text_memory), 'M');
    EXPECT_EQ(standin::peek(dos::monochrome_text_memory + 1), 0x07);
    EXPECT_EQ(standin::peek(dos::colour_text_memory), 0);
    EXPECT_EQ(standin::screen_row_text(0), "MONO");
}

TEST_F(ScreenTest, FortyColumnsWrapAtForty)
{
    use_mode(1);
    platform::print_text(std::string(50, 'x').c_str());
    EXPECT_EQ(standin::screen_row_text(0), std::string(40, 'x'));
    EXPECT_EQ(standin::screen_row_text(1), std::string(10, 'x'));
    expect_cursor(1, 10);
}

struct BiosFieldCase {
    const char* what;
    bool columns_unset;
    bool rows_unset;
};

// A BIOS may leave the columns word at 0, and adapters before the EGA never
// set the rows byte: the side takes 80 columns and 25 rows then.
TEST_F(ScreenTest, BiosFieldsThatReadZero)
{
    const BiosFieldCase cases[] = {
        {"columns word 0", true, false},
        {"rows byte 0", false, true},
        {"both 0", true, true},
    };
    for (const BiosFieldCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto start = [&] {
            standin::Switches switches;
            switches.screen_mode = 3;
            switches.bios_columns_unset = c.columns_unset;
            switches.bios_rows_unset = c.rows_unset;
            restart(switches);
            standin::pc().render_on_terminal = false;
            standin::pc().print_screen_at_end = false;
            ASSERT_EQ(standin::peek_word(0x44A), c.columns_unset ? 0 : 80);
            ASSERT_EQ(standin::peek(0x484), c.rows_unset ? 0 : 24);
        };
        // Wraps at the 80th column.
        start();
        put_cursor(2, 0);
        platform::print_text(std::string(100, 'x').c_str());
        EXPECT_EQ(standin::screen_row_text(2), std::string(80, 'x'));
        EXPECT_EQ(standin::screen_row_text(3), std::string(20, 'x'));
        // Scrolls below the 25th row.
        start();
        label_rows(24);
        put_cursor(24, 0);
        platform::print_line(std::string(80, 'W').c_str());
        EXPECT_EQ(standin::screen_row_text(0), "ROW 2");
        EXPECT_EQ(standin::screen_row_text(22), std::string(80, 'W'));
        EXPECT_EQ(standin::screen_row_text(24), "");
        expect_cursor(24, 0);
    }
}

struct CursorOffScreenCase {
    const char* what;
    int row, column;  // as another program left them in the BIOS data area
    const char* text;
    // Where the text lands: (row, text) pairs of the 80 x 25 screen.
    int first_row;
    std::string first, second;
    int cursor_row, cursor_column;
};

// A cursor that another program left past the last column or row is taken
// as on the last one: the text shows there, nothing lands outside the page.
TEST_F(ScreenTest, BiosCursorPastTheScreenIsTakenAsOnItsEdge)
{
    const CursorOffScreenCase cases[] = {
        {"column 200 of row 3", 3, 200, "AB", 3, std::string(79, ' ') + "A", "B", 4, 1},
        {"column 80, just past the last", 5, 80, "AB", 5, std::string(79, ' ') + "A", "B", 6, 1},
        {"row 40", 40, 0, "XY", 24, "XY", "", 24, 2},
        {"row 25, just past the last", 25, 3, "XY", 24, "   XY", "", 24, 5},
        {"row 30 and column 90", 30, 90, "Z", 24, std::string(79, ' ') + "Z", "", 24, 79},
    };
    for (const CursorOffScreenCase& c : cases) {
        SCOPED_TRACE(c.what);
        use_mode(3);
        put_cursor(c.row, c.column);
        platform::print_text(c.text);
        EXPECT_EQ(standin::screen_row_text(c.first_row), c.first);
        if (c.first_row + 1 < 25) {
            EXPECT_EQ(standin::screen_row_text(c.first_row + 1), c.second);
        }
        expect_cursor(c.cursor_row, c.cursor_column);
        // Text memory past the 80 x 25 page stays as the mode left it.
        for (std::uint32_t at = dos::colour_text_memory + 4000; at < dos::colour_text_memory + 0x8000; at += 2) {
            ASSERT_EQ(standin::peek(at), 0) << "written at " << std::hex << at;
        }
    }
}

// A 132-column text mode, as a BIOS gives it in the data area (columns word
// 132): a row takes more cells than the side stores in one piece, and every
// piece lands in its own place.
TEST_F(ScreenTest, RowsOf132ColumnsAreStoredWhole)
{
    standin::poke_word(0x44A, 132);
    std::string row;
    for (int i = 0; i < 132; ++i) row.push_back(static_cast<char>('A' + i % 26));
    put_cursor(0, 0);
    platform::print_text((row + "next").c_str());
    EXPECT_EQ(standin::screen_row_text(0), row);
    EXPECT_EQ(standin::screen_row_text(1), "next");
    expect_cursor(1, 4);
    // From the middle of a row: 130 cells up to the right edge, then the next row.
    use_mode(3);
    standin::poke_word(0x44A, 132);
    put_cursor(2, 2);
    platform::print_text(row.c_str());
    EXPECT_EQ(standin::screen_row_text(2), "  " + row.substr(0, 130));
    EXPECT_EQ(standin::screen_row_text(3), row.substr(130));
    expect_cursor(3, 2);
}

TEST_F(ScreenTest, ActivePageHasItsOwnMemoryAndCursor)
{
    standin::poke(0x462, 1);
    standin::poke_word(0x44E, 0x1000);
    put_cursor(2, 3);
    platform::print_text("P1");
    EXPECT_EQ(standin::peek(dos::colour_text_memory + 0x1000 + 2 * (2 * 80 + 3)), 'P');
    EXPECT_EQ(standin::peek(dos::colour_text_memory + 2 * (2 * 80 + 3)), ' ');
    expect_cursor(2, 5);
}

TEST_F(ScreenTest, GraphicsModeWritesThroughTheBios)
{
    use_mode(0x12);  // 80 x 30 character cells
    put_cursor(29, 0);
    platform::print_line("GRAPHICS");
    platform::print_text("NEXT");
    EXPECT_EQ(standin::screen_row_text(28), "GRAPHICS");
    EXPECT_EQ(standin::screen_row_text(29), "NEXT");
    EXPECT_EQ(standin::screen_cell(29, 0).attribute, 0x07);
    expect_cursor(29, 4);
    for (std::uint32_t at = dos::colour_text_memory; at < dos::colour_text_memory + 4000; ++at) {
        ASSERT_EQ(standin::peek(at), 0) << "text memory written at " << std::hex << at;
    }
}

struct DeviceCase {
    int information;
    bool screen;  // false: stream mode
};

// The mode shows in where the text goes: screen memory at the cursor, or
// handle 1 with the cursor left where it was.
TEST_F(PcTest, DeviceInformationOfHandleOneChoosesTheMode)
{
    const DeviceCase cases[] = {
        {0x80D3, true},   // CON
        {0x0003, false},  // a file on drive D: bits 0 and 1 are the drive
        {0x8084, false},  // NUL
        {0x8081, false},  // console input only
        {0x8082, false},  // console output but not input
        {0x0002, false},  // a file on drive C
    };
    for (const DeviceCase& device : cases) {
        standin::Switches switches;
        switches.device_info = device.information;
        restart(switches);
        standin::pc().render_on_terminal = false;
        standin::pc().print_screen_at_end = false;
        std::string output = capture_standard_output();
        const int row = standin::cursor_row();
        platform::print_text("MODE");
        EXPECT_EQ(read_file(output), device.screen ? "" : "MODE") << std::hex << device.information;
        EXPECT_EQ(standin::cursor_column(), device.screen ? 4 : 0) << std::hex << device.information;
        EXPECT_EQ(standin::screen_row_text(row).rfind("MODE", 0) == 0, device.screen)
            << std::hex << device.information;
    }
    // Handle 1 on the host's null device: stream mode.
    restart(standin::Switches{});
    standin::pc().output = standin::OutputKind::null_device;
    dos::reset_console();
    const int row = standin::cursor_row();
    platform::print_text("MODE");
    EXPECT_EQ(standin::cursor_column(), 0);
    EXPECT_EQ(standin::screen_row_text(row).rfind("MODE", 0), std::string::npos);
}

TEST_F(PcTest, StreamModeWritesTheBytesUnchanged)
{
    std::string output = capture_standard_output();
    std::string every_byte;
    for (int byte = 0; byte < 256; ++byte) every_byte.push_back(static_cast<char>(byte));
    platform::print_text("A\nB");
    platform::print_line("C\r");
    platform::print_empty_line();
    platform::print_text(Text(every_byte.data(), every_byte.size()));
    platform::print_text("");
    std::string long_line(40000, 'L');
    platform::print_line(long_line.c_str());
    EXPECT_EQ(read_file(output), "A\nBC\r\r\n\r\n" + every_byte + long_line + "\r\n");
    EXPECT_EQ(standin::screen_row_text(0), "");
}

TEST_F(PcTest, ModeIsChosenOnceForTheRun)
{
    std::string output = capture_standard_output();
    platform::print_text("x");
    standin::pc().output = standin::OutputKind::console;
    platform::print_text("y");
    EXPECT_EQ(read_file(output), "xy");
}

}  // namespace
