// The run time's start (runtime/dos/program_start.cpp) against a fake host:
// what the host refuses ends the program with its line on handle 2 and
// return code 1; with all it asks, the DOS side starts with the transfer
// buffer described and DS's base known.
#include <gtest/gtest.h>

#include "fake_host.h"
#include "platform/dos/machine.h"
#include "runtime/dos/loader_info.h"
#include "runtime/dos/runtime.h"

// What the program does once started: ends with 42 when the start-up left
// everything as the host and the loader gave it, 43 otherwise.
void dos::start_program()
{
    const dos::StartupInfo& info = dos::startup_info();
    bool as_given = info.transfer_buffer_segment == 0x1234 && info.transfer_buffer_size == 16384 &&
                    info.transfer_buffer_selector == 0x00B7 && runtime::data_base == 0x20000000;
    dos::terminate(as_given ? 42 : 43);
}

namespace {

struct StartRow {
    const char* what;
    bool no_base, no_limit, no_selector;
    const char* line;
};

TEST(ProgramStartDeathTest, WhatTheHostRefusesEndsTheProgramWithCodeOne)
{
    const StartRow rows[] = {
        {"no base of DS", true, false, false, "^Cannot reach the program's memory; exiting\r\n$"},
        {"no limit of 4 GiB for DS", false, true, false, "^Cannot reach the program's memory; exiting\r\n$"},
        {"no selector for the transfer buffer", false, false, true, "^Cannot reach the transfer buffer; exiting\r\n$"},
    };
    for (const StartRow& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EXIT(
            {
                fake_host::Host& host = fake_host::reset();
                host.fail_segment_base = row.no_base;
                host.fail_segment_limit = row.no_limit;
                host.fail_segment_to_descriptor = row.no_selector;
                runtime_start();
            },
            testing::ExitedWithCode(1), row.line);
    }
}

TEST(ProgramStartDeathTest, WithAllItAsksTheProgramStarts)
{
    EXPECT_EXIT(
        {
            fake_host::Host& host = fake_host::reset();
            host.segment_base = 0x20000000;
            host.segment_selector = 0x00B7;
            runtime::runtime_loader_info.transfer_segment = 0x1234;
            runtime::runtime_loader_info.transfer_size = 16384;
            runtime_start();
        },
        testing::ExitedWithCode(42), "^$");
}

}  // namespace
