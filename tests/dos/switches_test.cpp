// The stand-in PC's switches as an end-to-end run sets them, through the
// environment: the table both stand-ins read (common/switch_cases.h), and the
// tick count's "n+s".
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/switch_cases.h"
#include "standin/dos/switches.h"

namespace {

class DosSwitchesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        unsetenv("DOSDIGEST_FAULT_READ_ERROR_AT");
        unsetenv("DOSDIGEST_FAULT_CLOSE");
        unsetenv("DOSDIGEST_TICKS");
    }
};

TEST_F(DosSwitchesTest, NumbersAndFlagsAsBothStandInsReadThem)
{
    for (const switch_cases::Case& c : switch_cases::cases) {
        setenv("DOSDIGEST_FAULT_READ_ERROR_AT", c.text, 1);
        setenv("DOSDIGEST_FAULT_CLOSE", c.text, 1);
        ::testing::internal::CaptureStderr();
        standin::Switches switches = standin::switches_from_environment();
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(switches.read_error_at, c.is_number ? c.value : -1) << '"' << c.text << '"';
        EXPECT_EQ(switches.close_fails, c.flag_on) << '"' << c.text << '"';
        // A text that is no number is not passed over in silence.
        bool ignored = *c.text != 0 && !c.is_number;
        EXPECT_EQ(said.find("DOSDIGEST_FAULT_CLOSE=") != std::string::npos, ignored) << '"' << c.text << '"';
    }
}

TEST_F(DosSwitchesTest, UnsetSwitchesKeepTheirDefaults)
{
    standin::Switches switches = standin::switches_from_environment();
    EXPECT_EQ(switches.read_error_at, -1);
    EXPECT_FALSE(switches.close_fails);
    EXPECT_EQ(switches.ticks, -1);
}

TEST_F(DosSwitchesTest, TicksStartAndStep)
{
    struct Row {
        const char* text;
        std::int64_t ticks;  // -1: the host's time of day
        std::uint32_t step;
    };
    const Row rows[] = {
        {"1000", 1000, 0},
        {"0x10+3", 16, 3},
        {"0+0x10", 0, 16},
        {"5+4294967295", 5, 4294967295u},
        {"5+4294967296", -1, 0},  // a step beyond 32 bits
        {"5+-1", -1, 0},
        {"5+", -1, 0},
        {"5+x", -1, 0},
        {"12abc", -1, 0},
        {"+3", -1, 0},
        {"", -1, 0},
    };
    for (const Row& row : rows) {
        setenv("DOSDIGEST_TICKS", row.text, 1);
        ::testing::internal::CaptureStderr();
        standin::Switches switches = standin::switches_from_environment();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(switches.ticks, row.ticks) << '"' << row.text << '"';
        EXPECT_EQ(switches.tick_step, row.step) << '"' << row.text << '"';
    }
}

}  // namespace
