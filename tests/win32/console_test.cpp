// Console output of the Win32 side: screen mode over the stand-in's console
// model, stream mode through WriteFile to a captured standard output.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/console_scenarios.h"
#include "platform/services.h"
#include "platform/win32/test_hooks.h"
#include "standin/win32/console_model.h"
#include "standin/win32/switches.h"

namespace {

using standin::ConsoleModel;

std::string blank_row(int width)
{
    return std::string(static_cast<std::size_t>(width), ' ');
}

std::string padded(const std::string& text, int width)
{
    return text + blank_row(width - static_cast<int>(text.size()));
}

class ConsoleTest : public testing::Test {
protected:
    void SetUp() override
    {
        standin::reset_switches();
        standin::switches().console_from_terminal = false;
        standin::switches().output_capture = &captured;
        win32::forget_console_mode();
    }
    void TearDown() override
    {
        standin::remove_console();
        win32::forget_console_mode();
        standin::reset_switches();
    }

    // A console whose window is as wide as its buffer.
    ConsoleModel& make_console(SHORT width, SHORT buffer_rows, SHORT window_rows, WORD attributes = 0x07)
    {
        return standin::create_console(COORD{width, buffer_rows}, width, window_rows, attributes);
    }

    std::vector<std::string> rows(const ConsoleModel& model)
    {
        std::vector<std::string> texts;
        for (int y = 0; y < model.size.Y; ++y) texts.push_back(model.row_text(y));
        return texts;
    }

    std::string captured;
};

// ---- Screen mode.

// The scenarios both sides run, on a console whose window is its whole buffer.
TEST_F(ConsoleTest, CursorRulesOfBothSides)
{
    namespace cs = console_scenarios;
    for (const cs::Scenario& scenario : cs::all()) {
        SCOPED_TRACE(scenario.name);
        win32::forget_console_mode();
        ConsoleModel& model = make_console(cs::columns, cs::rows, cs::rows);
        for (std::size_t row = 0; row < scenario.before.size(); ++row) {
            for (std::size_t i = 0; i < scenario.before[row].size(); ++i) {
                model.at(static_cast<int>(i), static_cast<int>(row)).Char.AsciiChar = scenario.before[row][i];
            }
        }
        model.cursor = COORD{static_cast<SHORT>(scenario.start_column), static_cast<SHORT>(scenario.start_row)};
        cs::run_steps(scenario.steps, [&model](int row, int column) {
            model.cursor = COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)};
        });
        for (int row = 0; row < cs::rows; ++row) {
            std::string shown = model.row_text(row);
            shown.erase(shown.find_last_not_of(' ') + 1);
            EXPECT_EQ(shown, scenario.after[static_cast<std::size_t>(row)]) << "row " << row;
        }
        EXPECT_EQ(model.cursor.Y, scenario.cursor_row);
        EXPECT_EQ(model.cursor.X, scenario.cursor_column);
        EXPECT_TRUE(captured.empty());
    }
}

TEST_F(ConsoleTest, AtTheWindowBottomTheWindowMovesDownBeforeTheBufferScrolls)
{
    ConsoleModel& model = make_console(10, 8, 4);
    for (const char* line : {"L0", "L1", "L2", "L3", "L4", "L5"}) platform::print_line(line);
    // Six line ends: the cursor is on row 6 and the window was moved down to it,
    // one row at a time, with nothing scrolled.
    EXPECT_EQ(model.scroll_calls, 0u);
    EXPECT_EQ(model.window_calls, 3u);
    EXPECT_EQ(model.cursor.Y, 6);
    EXPECT_EQ(model.window.Top, 3);
    EXPECT_EQ(model.window.Bottom, 6);
    EXPECT_EQ(model.row_text(0), padded("L0", 10));

    for (const char* line : {"L6", "L7", "L8"}) platform::print_line(line);
    // The window has reached the buffer's end; two more rows scroll the contents.
    EXPECT_EQ(model.scroll_calls, 2u);
    EXPECT_EQ(model.window.Top, 4);
    EXPECT_EQ(model.window.Bottom, 7);
    EXPECT_EQ(model.cursor.Y, 7);
    std::vector<std::string> expected = {"L2", "L3", "L4", "L5", "L6", "L7", "L8", ""};
    for (int y = 0; y < 8; ++y) EXPECT_EQ(model.row_text(y), padded(expected[static_cast<std::size_t>(y)], 10)) << y;
}

// The window's bottom row counts as the last row even where the buffer goes
// on below it: text that fills it waits on its last column, and the window
// moves only when more output comes: a run stopped right there leaves the
// cursor on that row, the window where it was.
TEST_F(ConsoleTest, AFullRowOnTheWindowBottomWaitsWithTheWindowUnmoved)
{
    ConsoleModel& model = make_console(10, 8, 4);
    model.cursor = COORD{0, 3};
    platform::print_text("0123456789");
    EXPECT_EQ(model.cursor.X, 9);
    EXPECT_EQ(model.cursor.Y, 3);
    EXPECT_EQ(model.window_calls, 0u);
    EXPECT_EQ(model.window.Top, 0);
    EXPECT_EQ(model.window.Bottom, 3);
    platform::print_text("x");
    EXPECT_EQ(model.row_text(3), "0123456789");
    EXPECT_EQ(model.row_text(4), padded("x", 10));
    EXPECT_EQ(model.cursor.X, 1);
    EXPECT_EQ(model.cursor.Y, 4);
    EXPECT_EQ(model.window_calls, 1u);
    EXPECT_EQ(model.window.Top, 1);
    EXPECT_EQ(model.window.Bottom, 4);
    EXPECT_EQ(model.scroll_calls, 0u);
}

TEST_F(ConsoleTest, TextTakesTheConsolesCurrentAttributes)
{
    constexpr WORD yellow_on_blue = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY | BACKGROUND_BLUE;
    ConsoleModel& model = make_console(10, 3, 3, yellow_on_blue);
    platform::print_line("ab");
    // Colours changed by someone else between two outputs are read afresh.
    model.attributes = FOREGROUND_GREEN;
    platform::print_line("cd");
    platform::print_line("ef");  // scrolls: the freed row is blank in the current colours
    EXPECT_EQ(model.scroll_calls, 1u);
    EXPECT_EQ(model.row_text(0), padded("cd", 10));
    EXPECT_EQ(model.at(0, 0).Attributes, FOREGROUND_GREEN);
    EXPECT_EQ(model.at(5, 0).Attributes, yellow_on_blue);  // cells never written keep theirs
    EXPECT_EQ(model.at(1, 1).Attributes, FOREGROUND_GREEN);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(model.at(x, 2).Attributes, FOREGROUND_GREEN) << x;
    EXPECT_EQ(model.row_text(2), blank_row(10));
}

TEST_F(ConsoleTest, RunsOfCharactersAreStoredInOneCallNotOnePerCharacter)
{
    ConsoleModel& model = make_console(80, 25, 25);
    platform::print_text(std::string(70, 'x').c_str());
    EXPECT_EQ(model.output_calls, 1u);
    EXPECT_EQ(model.row_text(0), padded(std::string(70, 'x'), 80));
}

TEST_F(ConsoleTest, ModeIsChosenAtTheFirstOutputAndKept)
{
    ConsoleModel& model = make_console(10, 5, 5);
    platform::print_text("a");
    standin::remove_console();
    platform::print_text("b");  // still screen mode: nothing goes to the stream
    EXPECT_TRUE(captured.empty());
    (void)model;

    win32::forget_console_mode();
    platform::print_text("c");  // no console at the first output: stream mode
    ConsoleModel& later = make_console(10, 5, 5);
    platform::print_text("d");
    EXPECT_EQ(captured, "cd");
    EXPECT_EQ(later.row_text(0), blank_row(10));
}

struct ModeCase {
    SHORT buffer_width;
    SHORT buffer_rows;
    SHORT window_rows;
    bool screen;
};

void PrintTo(const ModeCase& c, std::ostream* out)
{
    *out << c.buffer_width << "x" << c.buffer_rows << " window rows " << c.window_rows;
}

class ConsoleModeTest : public ConsoleTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(ConsoleModeTest, ScreenNeedsABufferWiderAndAWindowTallerThanOne)
{
    const ModeCase& c = GetParam();
    ConsoleModel& model = make_console(c.buffer_width, c.buffer_rows, c.window_rows);
    platform::print_text("ok");
    EXPECT_EQ(captured.empty(), c.screen);
    EXPECT_EQ(model.output_calls != 0, c.screen);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ConsoleModeTest,
                         testing::Values(ModeCase{1, 25, 25, false}, ModeCase{80, 25, 1, false},
                                         ModeCase{80, 1, 1, false}, ModeCase{2, 2, 2, true},
                                         ModeCase{80, 300, 25, true}));

// ---- Stream mode.

TEST_F(ConsoleTest, StreamModePassesEveryByteUnchanged)
{
    std::string all_bytes;
    for (int b = 1; b < 256; ++b) all_bytes += static_cast<char>(b);
    platform::print_text(Text(all_bytes.data(), all_bytes.size()));
    platform::print_line("line");
    platform::print_empty_line();
    platform::print_text(Text("\0z", 2));
    EXPECT_EQ(captured, all_bytes + "line\r\n\r\n" + std::string("\0z", 2));
}

struct StreamFaultCase {
    const char* name;
    std::int64_t call_limit;
    std::int64_t fails_after;
    std::int64_t stalls_after;
    const char* expected;
};

void PrintTo(const StreamFaultCase& c, std::ostream* out)
{
    *out << c.name;
}

class StreamFaultTest : public ConsoleTest, public testing::WithParamInterface<StreamFaultCase> {};

TEST_P(StreamFaultTest, WriteFileIsCalledWithTheRestUntilDoneFailedOrStalled)
{
    const StreamFaultCase& c = GetParam();
    standin::switches().output_call_limit = c.call_limit;
    standin::switches().output_fails_after = c.fails_after;
    standin::switches().output_stalls_after = c.stalls_after;
    platform::print_line("0123456789");
    EXPECT_EQ(captured, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StreamFaultTest,
    testing::Values(StreamFaultCase{"ThreeBytesACall", 3, -1, -1, "0123456789\r\n"},
                    StreamFaultCase{"OneByteACall", 1, -1, -1, "0123456789\r\n"},
                    // The failure drops the rest of the text; the line end fails alike.
                    StreamFaultCase{"FailsMidText", 4, 6, -1, "012345"},
                    StreamFaultCase{"FailsAtOnce", -1, 0, -1, ""},
                    // Success with nothing written ends the text instead of looping.
                    StreamFaultCase{"StallsMidText", 4, -1, 7, "0123456"},
                    StreamFaultCase{"StallsAtOnce", -1, -1, 0, ""}),
    [](const testing::TestParamInfo<StreamFaultCase>& test) { return std::string(test.param.name); });

}  // namespace
