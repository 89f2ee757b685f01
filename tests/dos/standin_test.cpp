// The stand-in PC itself where the side relies on it: 32-bit DOS positions
// over larger files, find-first's names, protection, the tick count's rate.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "pc_fixture.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/machine.h"

namespace {

TEST_F(PcTest, FilesOfFourGibibytesAndMoreReadOnSequentially)
{
    const std::int64_t four_gib = 4294967296LL;
    write_file("BIG.BIN", "");
    ASSERT_EQ(truncate("BIG.BIN", four_gib + 16), 0);
    {
        FILE* file = std::fopen("BIG.BIN", "r+b");
        ASSERT_EQ(fseeko(file, four_gib - 16, SEEK_SET), 0);
        std::fwrite("0123456789ABCDEFghijklmnopqrstuv", 1, 32, file);
        std::fclose(file);
    }
    std::uint16_t handle = 0;
    ASSERT_TRUE(dos::dos_open("BIG.BIN", 7, dos::access_read, handle).ok);
    std::uint32_t position = 0;
    ASSERT_TRUE(dos::dos_seek(handle, 0, static_cast<std::int32_t>(0xFFFFFFF0u), position).ok);
    EXPECT_EQ(position, 0xFFFFFFF0u);
    std::uint32_t done = 0;
    ASSERT_TRUE(dos::dos_read(handle, 64, done).ok);
    ASSERT_EQ(done, 32u);
    char bytes[32];
    dos::transfer_read(0, bytes, 32);
    EXPECT_EQ(std::string(bytes, 32), "0123456789ABCDEFghijklmnopqrstuv");
    ASSERT_TRUE(dos::dos_seek(handle, 1, 0, position).ok);
    EXPECT_EQ(position, 0x10u);  // 4 GiB + 16, as DOS's 32 bits see it
    EXPECT_TRUE(dos::dos_close(handle).ok);
}

TEST_F(PcTest, FindFirstShowsShortNamesOnly)
{
    for (const char* name : {"SHORT.BIN", "EIGHT888.TXT", "a-very-long-name.bin", "NOEXT"}) write_file(name, "abc");
    make_directory("DIR");
    std::vector<std::string> files;
    std::vector<std::string> with_directories;
    for (std::uint16_t attributes : {std::uint16_t{0}, std::uint16_t{0x10}}) {
        dos::DosResult result = dos::dos_find_first("*.*", 3, attributes);
        while (result.ok) {
            char record[dos::find_record_size];
            dos::transfer_read(dos::transfer_find_offset, record, sizeof record);
            std::uint32_t size = 0;
            std::memcpy(&size, record + 0x1A, 4);
            std::string name(record + dos::find_name_at);
            if (name != "." && name != "..") (attributes == 0 ? files : with_directories).push_back(name);
            if (name == "SHORT.BIN") {
                EXPECT_EQ(size, 3u);
            }
            result = dos::dos_find_next();
        }
        EXPECT_EQ(result.error, dos::error_no_more_files);
    }
    EXPECT_EQ(files, (std::vector<std::string>{"EIGHT888.TXT", "NOEXT", "SHORT.BIN"}));
    EXPECT_EQ(with_directories, (std::vector<std::string>{"DIR", "EIGHT888.TXT", "NOEXT", "SHORT.BIN"}));
    EXPECT_FALSE(dos::dos_find_first("NOWHERE\\*.*", 11, 0).ok);
}

TEST_F(PcTest, CreateNewReportsAnExistingFile)
{
    write_file("taken.txt", "x");
    std::uint16_t handle = 0;
    dos::DosResult result = dos::dos_create_new("TAKEN.TXT", 9, handle);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, dos::error_file_exists);
    dos::DosResult missing = dos::dos_open("NONE.TXT", 8, dos::access_read, handle);
    EXPECT_EQ(missing.error, dos::error_file_not_found);
}

TEST_F(PcTest, AccessPastASelectorsLimitFaults)
{
    std::uint16_t transfer = dos::startup_info().transfer_buffer_selector;
    char byte = 0;
    dos::read_memory(transfer, standin::transfer_buffer_size - 1, &byte, 1);
    EXPECT_DEATH(dos::read_memory(transfer, standin::transfer_buffer_size - 1, &byte, 2), "general protection fault");
    EXPECT_DEATH(dos::write_memory(0x0077, 0, &byte, 1), "general protection fault");
}

TEST_F(PcTest, EndingWithASelectorStillAllocatedIsReported)
{
    EXPECT_EXIT(dos::terminate(5), ::testing::ExitedWithCode(5), "without freeing selector");
}

struct TickCase {
    double seconds;
    std::uint32_t ticks;
};

TEST(TickRate, BiosCountsAbout18Point2TicksASecondSinceMidnight)
{
    const TickCase cases[] = {
        {0.0, 0}, {1.0, 18}, {3600.0, 65543}, {43200.0, 786521}, {86399.8, 1573039},
        {86399.95, 1},  // 0x1800B0 is reached a little before midnight: the count starts again
    };
    for (const TickCase& tick : cases) EXPECT_EQ(standin::ticks_at(tick.seconds), tick.ticks) << tick.seconds;
}

}  // namespace
