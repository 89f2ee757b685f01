// Start and end of the DOS build: the start-up's failures with their messages
// and return codes, the end of the process, and the BIOS tick clock.
#include <gtest/gtest.h>

#include "pc_fixture.h"
#include "platform/dos/machine.h"
#include "platform/dos/streams.h"
#include "platform/services.h"

namespace {

class StartupTest : public PcTest {
protected:
    // A machine as the run time hands it to the start-up: no selector yet.
    void fresh_machine(const standin::Switches& switches)
    {
        dos::free_read_block();
        standin::reset(switches);
        standin::pc().render_on_terminal = false;
        standin::pc().print_screen_at_end = false;
    }
};

struct FailureCase {
    const char* what;
    standin::Switches switches;
    int code;
    const char* message;
};

// Each failure says only its message on handle 2: the stand-in would add a
// line of its own for a selector left allocated.
TEST_F(StartupTest, FailuresEndWithTheirMessagesAndCodes)
{
    standin::Switches no_descriptor;
    no_descriptor.no_free_descriptor = true;
    standin::Switches no_limit;
    no_limit.segment_limit_fails = true;
    standin::Switches no_memory;
    no_memory.memory_limit = 0;
    const FailureCase cases[] = {
        {"no free descriptor", no_descriptor, 107, "^Cannot allocate selector for conventional memory; exiting\r\n$"},
        {"limit refused", no_limit, 107, "^Cannot allocate selector for conventional memory; exiting\r\n$"},
        {"no memory", no_memory, 1, "^No memory to gather arguments\r\n$"},
    };
    for (const FailureCase& failure : cases) {
        fresh_machine(failure.switches);
        standin::pc().command_tail = " A.BIN";
        EXPECT_EXIT(dos::start_program(), ::testing::ExitedWithCode(failure.code), failure.message) << failure.what;
    }
}

TEST_F(StartupTest, RunsTheDriverAndEndsWithCodeZero)
{
    fresh_machine(standin::Switches{});
    std::string output = capture_standard_output();
    standin::pc().command_tail = " missing.bin";
    EXPECT_EXIT(dos::start_program(), ::testing::ExitedWithCode(0), "^$");
    std::string printed = read_file(output);
    EXPECT_NE(printed.find("\r\nFATAL: Failed to open file \"MISSING.BIN\" !!!\r\n"), std::string::npos) << printed;
}

TEST_F(StartupTest, EndOfTheProcessWritesOutOpenStreamsAndKeepsTheLowByte)
{
    bool taken = false;
    platform::Stream* stream = platform::create_new_file("OUT.BIN", taken);
    ASSERT_NE(stream, nullptr);
    platform::fwrite("pending", 1, 7, stream);
    EXPECT_EXIT(platform::exit_process(0x1234), ::testing::ExitedWithCode(0x34), "^$");
    EXPECT_EQ(read_file("OUT.BIN"), "pending");
    platform::fclose(stream);
}

// The stand-in names on handle 2 any selector left allocated, the long reads'
// DOS block's among them.
TEST_F(StartupTest, EndOfTheProcessGivesBackTheDosBlockOfLongReads)
{
    write_file("DATA.BIN", std::string(100000, 'd'));
    platform::Stream* stream = platform::fopen("DATA.BIN", "rb");
    std::string buffer(100000, 0);
    ASSERT_EQ(platform::fread(buffer.data(), 1, 100000, stream), 100000u);
    ASSERT_EQ(standin::pc().dos_blocks.size(), 1u);
    EXPECT_EXIT(platform::exit_process(0), ::testing::ExitedWithCode(0), "^$");
    platform::fclose(stream);
}

TEST_F(StartupTest, TickClockReadsTheBiosCountThroughTheSelector)
{
    platform::prepare_tick_clock();
    // The clock keeps the selector it was given: a later change of the
    // start-up block does not reach it.
    dos::StartupInfo& info = dos::startup_info();
    const std::uint16_t selector = info.linear_memory_selector;
    ASSERT_NE(selector, 0u);
    info.linear_memory_selector = 0;
    standin::freeze_ticks(0x0012ABCD, 3);
    platform::TickCount first = 1;
    platform::TickCount second = 1;
    platform::read_ticks(first);
    platform::read_ticks(second);
    info.linear_memory_selector = selector;
    EXPECT_EQ(first, 0x0012ABCDu);
    EXPECT_EQ(second, 0x0012ABD0u);
}

// The count starts again at 0 when it reaches a day's 0x1800B0 ticks; a
// reading below the one before adds a day, so the time across midnight is real.
TEST_F(StartupTest, TickClockAcrossMidnightAddsADay)
{
    struct Reading {
        std::uint32_t bios_count;
        platform::TickCount ticks;
    };
    const Reading readings[] = {
        {0x180090, 0x180090},             // 32 ticks before midnight
        {0x1800AF, 0x1800AF},             // the last tick of the day
        {0x10, 0x1800B0 + 0x10},          // past midnight
        {0x10, 0x1800B0 + 0x10},          // the same reading is no time
        {0x17FFFF, 0x1800B0 + 0x17FFFF},  // later the next day
        {0x3, 2 * 0x1800B0 + 0x3},        // and past the next midnight
    };
    platform::prepare_tick_clock();
    for (const Reading& reading : readings) {
        standin::freeze_ticks(reading.bios_count);
        platform::TickCount ticks = 0;
        platform::read_ticks(ticks);
        EXPECT_EQ(ticks, reading.ticks) << std::hex << reading.bios_count;
    }
    // A new run starts its own count: no day carried over from the last one.
    platform::prepare_tick_clock();
    standin::freeze_ticks(0x5);
    platform::TickCount ticks = 0;
    platform::read_ticks(ticks);
    EXPECT_EQ(ticks, 0x5u);
}

}  // namespace
