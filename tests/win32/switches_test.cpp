// The kernel32/msvcrt stand-in's switches as an end-to-end run sets them,
// through the environment: the table both stand-ins read
// (common/switch_cases.h), and the clock's list of readings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "common/switch_cases.h"
#include "standin/win32/switches.h"

namespace {

// The switches are read from the process environment, which outlives a single test, so each
// variable set here is unset again after every test.
class Win32SwitchesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        unsetenv("WINDIGEST_FAULT_READ_AT");
        unsetenv("WINDIGEST_FAULT_CLOSE");
        unsetenv("WINDIGEST_CLOCK_COUNTS");
    }
};

TEST_F(Win32SwitchesTest, NumbersAndFlagsAsBothStandInsReadThem)
{
    for (const switch_cases::Case& c : switch_cases::cases) {
        // The same text goes into both variables, so one read checks it as a number and as a flag.
        // The final 1 overwrites the previous row's text.
        setenv("WINDIGEST_FAULT_READ_AT", c.text, 1);
        setenv("WINDIGEST_FAULT_CLOSE", c.text, 1);
        ::testing::internal::CaptureStderr();
        standin::Win32Switches switches = standin::switches_from_environment();
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(switches.read_error_at, c.is_number ? c.value : -1) << '"' << c.text << '"';
        EXPECT_EQ(switches.close_fails, c.flag_on) << '"' << c.text << '"';
        // A text that is no number is not passed over in silence.
        bool ignored = *c.text != 0 && !c.is_number;
        // An empty text counts as unset: no message is expected for it.
        EXPECT_EQ(said.find("WINDIGEST_FAULT_CLOSE=") != std::string::npos, ignored) << '"' << c.text << '"';
    }
}

TEST_F(Win32SwitchesTest, ClockReadingsUpToTheFirstThatIsNoNumber)
{
    struct Row {
        const char* text;
        std::vector<std::int64_t> counts;
    };
    // A bad item ends the list but keeps what came before: "1,x,3" gives {1} and drops the 3.
    // "12abc" is refused whole, not read as 12.
    const Row rows[] = {
        {"0,5,10", {0, 5, 10}},
        {"0x10,-1", {16, -1}},
        {"7", {7}},
        {"1,x,3", {1}},
        {"1,,3", {1}},
        {"1,2,", {1, 2}},
        {"12abc,3", {}},
        {"", {}},
    };
    for (const Row& row : rows) {
        setenv("WINDIGEST_CLOCK_COUNTS", row.text, 1);
        ::testing::internal::CaptureStderr();
        // The capture must end within each row, as gtest allows only one stderr capture at a time.
        standin::Win32Switches switches = standin::switches_from_environment();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(switches.clock_counts, row.counts) << '"' << row.text << '"';
    }
}

}  // namespace
