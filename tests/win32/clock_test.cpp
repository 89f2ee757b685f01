// The tick clock of the Win32 side: the seconds-to-ticks conversion, and the
// choice between the performance counter and the millisecond tick count.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "platform/services.h"
#include "platform/win32/test_hooks.h"
#include "standin/win32/switches.h"

namespace {

// A number of seconds whose product with the double 18.2 is exactly whole in
// extended precision, so that + 0.5 lands on a tie.
long double seconds_for_whole_ticks(long double ticks)
{
    const long double rate = static_cast<long double>(18.2);
    long double seconds = ticks / rate;
    for (int step = 0; step < 64 && seconds * rate != ticks; ++step) {
        seconds = seconds * rate < ticks ? std::nextafter(seconds, 1e30L) : std::nextafter(seconds, 0.0L);
    }
    return seconds;
}

struct ConversionCase {
    long double seconds;
    platform::TickCount ticks;
};

void PrintTo(const ConversionCase& c, std::ostream* out)
{
    *out << static_cast<double>(c.seconds) << " s";
}

class TickConversionTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(TickConversionTest, SecondsBecomeTicksRoundedToNearestTiesToEven)
{
    EXPECT_EQ(win32::ticks_from_seconds(GetParam().seconds), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, TickConversionTest,
    testing::Values(ConversionCase{0.0L, 0},     // 0.5: the tie goes to the even 0
                    ConversionCase{0.5L, 10},    // 9.6
                    ConversionCase{1.0L, 19},    // 18.7: truncation would give 18
                    // 5 * 18.2 is just below 91 with the double 18.2: 91.4999...
                    // gives 91, where double arithmetic would round to 91.5 and 92.
                    ConversionCase{5.0L, 91},
                    ConversionCase{10.0L, 182},
                    ConversionCase{3600.0L, 65520},
                    ConversionCase{1e-9L, 1}));

TEST(TickTieTest, WholeProductsGiveTheEvenNeighbour)
{
    struct Tie {
        long double whole;
        platform::TickCount ticks;
    };
    for (Tie tie : {Tie{90, 90}, Tie{91, 92}, Tie{1000, 1000}, Tie{1001, 1002}, Tie{65521, 65522}}) {
        long double seconds = seconds_for_whole_ticks(tie.whole);
        ASSERT_EQ(seconds * static_cast<long double>(18.2), tie.whole) << "no exact tie near " << tie.whole;
        EXPECT_EQ(win32::ticks_from_seconds(seconds), tie.ticks) << tie.whole;
        // Either side of the tie rounds to the whole number above the product.
        EXPECT_EQ(win32::ticks_from_seconds(std::nextafter(seconds, 0.0L)), static_cast<platform::TickCount>(tie.whole))
            << tie.whole;
        EXPECT_EQ(win32::ticks_from_seconds(std::nextafter(seconds, 1e30L)),
                  static_cast<platform::TickCount>(tie.whole) + 1)
            << tie.whole;
    }
}

class ClockSourceTest : public testing::Test {
protected:
    void SetUp() override
    {
        standin::reset_switches();
        win32::forget_clock_source();
    }
    void TearDown() override
    {
        standin::reset_switches();
        win32::forget_clock_source();
    }
    platform::TickCount read()
    {
        platform::TickCount ticks = 0;
        platform::read_ticks(ticks);
        return ticks;
    }
};

TEST_F(ClockSourceTest, PerformanceCounterCountsScaledByItsFrequency)
{
    standin::switches().clock_frequency = 1000;
    standin::switches().clock_counts = {0, 500, 1000, 1'000'000};
    EXPECT_EQ(read(), 0u);
    EXPECT_EQ(read(), 10u);
    EXPECT_EQ(read(), 19u);
    EXPECT_EQ(read(), 18200u);
}

TEST_F(ClockSourceTest, TickCountIsUsedForTheWholeRunWhenThereIsNoPerformanceCounter)
{
    standin::switches().no_performance_counter = true;
    standin::switches().clock_counts = {1000, 5000};
    EXPECT_EQ(read(), 19u);  // 1000 ms
    // A counter that turns up later is never looked at again.
    standin::switches().no_performance_counter = false;
    standin::switches().clock_frequency = 1;
    EXPECT_EQ(read(), 91u);  // 5000 ms; as counts of 1 Hz it would be 91'000
}

TEST_F(ClockSourceTest, PerformanceCounterChosenAtTheFirstReadingIsKept)
{
    standin::switches().clock_frequency = 100;
    standin::switches().clock_counts = {100, 200};
    EXPECT_EQ(read(), 19u);
    standin::switches().no_performance_counter = true;  // would mean milliseconds
    EXPECT_EQ(read(), 37u);  // 2 s: 36.4 + 0.5
}

TEST_F(ClockSourceTest, TickCountIsTakenAsUnsignedAcrossItsWrap)
{
    standin::switches().no_performance_counter = true;
    standin::switches().clock_counts = {0xFFFFFFFF};
    // 4'294'967.295 s: far beyond anything a signed 32-bit reading would give.
    EXPECT_EQ(read(), 78'168'405u);
}

// GetTickCount starts again at 0 after 2^32 ms: a reading far below the one
// before is that wrap and counts 2^32 ms on; a small step back is no time.
TEST_F(ClockSourceTest, TickCountWrapAddsTwoToTheThirtyTwoMilliseconds)
{
    standin::switches().no_performance_counter = true;
    standin::switches().clock_counts = {0xFFFFF000, 0xFFFFEFF6, 0x100, 0x80000100, 0x5};
    EXPECT_EQ(read(), 78'168'331u);   // 4'294'963.2 s
    EXPECT_EQ(read(), 78'168'331u);   // 10 ms back: the reading before again
    EXPECT_EQ(read(), 78'168'410u);   // 2^32 + 256 ms: 4'352 ms after the first
    EXPECT_EQ(read(), 117'252'612u);  // 2^32 + 2^31 + 256 ms: no second wrap
    EXPECT_EQ(read(), 156'336'810u);  // 2^33 + 5 ms: the second wrap
}

// Under HX both counters start again at 0 at midnight with the BIOS's count
// of 0x1800B0 ticks: the performance counter at 65,536 counts a tick
// (103,090,749,440 a day), the tick count at 55 ms (86,517,200). The readings
// before and after midnight as a probe took them on FreeDOS; the clock goes
// on across it.
TEST_F(ClockSourceTest, PerformanceCounterStartingAgainAtMidnightAddsTheDay)
{
    standin::switches().clock_frequency = 1'193'180;
    standin::switches().clock_counts = {103'090'227'119, 3087, 11'931'800, 11'931'800 - 65'536};
    EXPECT_EQ(read(), 1'572'472u);  // 86,399.56 s: 0.44 s before midnight
    EXPECT_EQ(read(), 1'572'481u);  // 0.44 s later, not 0
    EXPECT_EQ(read(), 1'572'662u);  // 10 s after midnight
    EXPECT_EQ(read(), 1'572'662u);  // a tick back the day after is still a step back
}

TEST_F(ClockSourceTest, TickCountStartingAgainAtMidnightAddsTheDay)
{
    standin::switches().no_performance_counter = true;
    standin::switches().clock_counts = {86'516'762, 3, 1003};
    EXPECT_EQ(read(), 1'574'606u);  // 438 ms before midnight
    EXPECT_EQ(read(), 1'574'614u);  // 441 ms later
    EXPECT_EQ(read(), 1'574'632u);  // a second later
}

// More than half a day's fall is the restart; up to half, a step back.
TEST_F(ClockSourceTest, FallOfHalfADayIsAStepBackAndMoreIsTheRestart)
{
    constexpr std::int64_t half_counter_day = 51'545'374'720;
    constexpr std::int64_t half_tick_count_day = 43'258'600;
    struct Fall {
        bool no_performance_counter;
        std::int64_t before;
        platform::TickCount ticks_before;
        platform::TickCount ticks_after;  // of the reading 10 after the new day's start
    };
    const Fall falls[] = {
        {false, half_counter_day + 10, 786'240, 786'240},
        {false, half_counter_day + 11, 786'240, 1'572'480},
        {true, half_tick_count_day + 10, 787'307, 787'307},
        {true, half_tick_count_day + 11, 787'307, 1'574'614},
    };
    for (const Fall& fall : falls) {
        standin::reset_switches();
        win32::forget_clock_source();
        standin::switches().no_performance_counter = fall.no_performance_counter;
        standin::switches().clock_frequency = 1'193'180;
        standin::switches().clock_counts = {fall.before, 10};
        EXPECT_EQ(read(), fall.ticks_before) << fall.before;
        EXPECT_EQ(read(), fall.ticks_after) << fall.before;
    }
}

TEST_F(ClockSourceTest, CounterThatStepsBackGivesTheLastReadingAgain)
{
    standin::switches().clock_frequency = 100;
    standin::switches().clock_counts = {1000, 900, 1100};
    EXPECT_EQ(read(), 182u);  // 10 s: 182.5, ties to even
    EXPECT_EQ(read(), 182u);  // 9 s would be 164
    EXPECT_EQ(read(), 201u);  // 11 s: 200.7
}

}  // namespace
