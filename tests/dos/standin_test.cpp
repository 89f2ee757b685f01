// The stand-in PC itself where the side relies on it: 32-bit DOS positions
// over larger files, find-first's names, protection, DOS memory blocks, the
// tick count's rate.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "buffer_sizes.h"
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
            std::memcpy(&size, record + 0x1A, 4);  // the found size and name, where DOS places them
            std::string name(record + 0x1E);
            if (name != "." && name != "..") (attributes == 0 ? files : with_directories).push_back(name);
            if (name == "SHORT.BIN") {
                EXPECT_EQ(size, 3u);
            }
            result = dos::dos_find_next();
        }
        EXPECT_EQ(result.error, 0x12);  // DOS: no more files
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
    EXPECT_EQ(result.error, 0x50);  // DOS: file exists
    dos::DosResult missing = dos::dos_open("NONE.TXT", 8, dos::access_read, handle);
    EXPECT_EQ(missing.error, 0x02);  // DOS: file not found
}

// A name and its terminator stay inside the transfer buffer's name room: the
// find record follows it. A name that fills the room is refused before DOS.
TEST_F(PcTest, NamesStayInsideTheirRoom)
{
    const char marker = '\x5A';
    for (std::uint32_t length : {dos::transfer_name_room - 1, dos::transfer_name_room, dos::transfer_name_room + 1}) {
        dos::transfer_write(dos::transfer_name_room, &marker, 1);
        std::string name(length, 'N');
        std::uint16_t handle = 0;
        EXPECT_EQ(dos::dos_open(name.data(), length, dos::access_read, handle).error, 0x03) << length;
        EXPECT_EQ(dos::dos_create_new(name.data(), length, handle).error, 0x03) << length;
        EXPECT_EQ(dos::dos_delete(name.data(), length).error, 0x03) << length;
        char after = 0;
        dos::transfer_read(dos::transfer_name_room, &after, 1);
        EXPECT_EQ(after, marker) << "a name of " << length << " bytes wrote past the room";
    }
}

TEST_F(PcTest, AccessPastASelectorsLimitFaults)
{
    std::uint16_t transfer = dos::startup_info().transfer_buffer_selector;
    char byte = 0;
    const std::uint32_t last = sizes::transfer_buffer - 1;
    dos::read_memory(transfer, last, &byte, 1);  // the last byte of the transfer buffer
    EXPECT_DEATH(dos::read_memory(transfer, last, &byte, 2), "general protection fault");
    EXPECT_DEATH(dos::write_memory(0x0077, 0, &byte, 1), "general protection fault");
}

struct LimitCase {
    std::uint32_t limit;
    bool taken;
};

// DPMI 0008h as a host takes it: any limit up to 1 MiB, above that only
// whole 4 KiB pages (low 12 bits all set).
TEST_F(PcTest, SegmentLimitsAsAHostTakesThem)
{
    const LimitCase cases[] = {
        {0, true},          {0xFFFFF, true},   {0x100000, false}, {0x100FFE, false},
        {0x100FFF, true},   {0x10FFFE, false}, {0x10FFFF, true},  {0xFFFFFFFF, true},
    };
    for (const LimitCase& c : cases) {
        std::uint16_t selector = 0;
        ASSERT_TRUE(dos::allocate_descriptor(selector));
        EXPECT_EQ(dos::set_segment_limit(selector, c.limit), c.taken) << std::hex << c.limit;
        EXPECT_TRUE(dos::free_descriptor(selector));
    }
}

TEST_F(PcTest, EndingWithASelectorStillAllocatedIsReported)
{
    EXPECT_EXIT(dos::terminate(5), ::testing::ExitedWithCode(5), "without freeing selector");
}

// DPMI 0100h/0101h: blocks below 640 KiB, which DOS reaches at segment:0 and the
// program through the selector, up to the block's end and no further.
TEST_F(PcTest, DosMemoryBlocksSitBelow640KibAndEndAtTheirSize)
{
    std::uint16_t first_segment = 0, first = 0, second_segment = 0, second = 0;
    ASSERT_TRUE(dos::allocate_dos_memory(0x0F00, first_segment, first));
    ASSERT_TRUE(dos::allocate_dos_memory(0x0010, second_segment, second));
    EXPECT_NE(first, second);
    EXPECT_GE(first_segment * 16u, standin::dos_memory_start);
    EXPECT_GE(second_segment, first_segment + 0x0F00u);  // no overlap
    EXPECT_LE(second_segment * 16u + 0x100, 0xA0000u);  // 640 KiB

    char byte = 'b';
    dos::write_memory(first, 0xEFFF, &byte, 1);
    EXPECT_EQ(standin::peek(first_segment * 16u + 0xEFFF), 'b');
    EXPECT_DEATH(dos::write_memory(first, 0xEFFF, "ab", 2), "general protection fault");
    EXPECT_FALSE(dos::free_descriptor(first));  // 0101h's business, not 0001h's

    ASSERT_TRUE(dos::free_dos_memory(first));
    EXPECT_FALSE(dos::free_dos_memory(first));
    EXPECT_DEATH(dos::read_memory(first, 0, &byte, 1), "general protection fault");
    std::uint16_t again_segment = 0, again = 0;
    ASSERT_TRUE(dos::allocate_dos_memory(0x0100, again_segment, again));
    EXPECT_EQ(again_segment, first_segment);  // the freed room is used again
    EXPECT_TRUE(dos::free_dos_memory(again));
    EXPECT_TRUE(dos::free_dos_memory(second));
    EXPECT_FALSE(dos::free_dos_memory(dos::startup_info().transfer_buffer_selector));
}

TEST_F(PcTest, DosMemoryRunsOut)
{
    std::uint16_t segment = 0, selector = 0;
    EXPECT_FALSE(dos::allocate_dos_memory(0, segment, selector));
    EXPECT_FALSE(dos::allocate_dos_memory(0x1001, segment, selector));  // over 64 KiB: not modelled
    std::vector<std::uint16_t> blocks;
    while (dos::allocate_dos_memory(0x1000, segment, selector)) {
        blocks.push_back(selector);
        ASSERT_LE(blocks.size(), 8u);
    }
    EXPECT_EQ(blocks.size(), 8u);  // the stand-in's 512 KiB of DOS memory, from 128 KiB to 640 KiB
    for (std::uint16_t block : blocks) EXPECT_TRUE(dos::free_dos_memory(block));

    standin::Switches switches;
    switches.no_dos_memory = true;
    restart(switches);
    EXPECT_FALSE(dos::allocate_dos_memory(0x10, segment, selector));
}

TEST_F(PcTest, EndingWithADosBlockStillHeldIsReported)
{
    std::uint16_t segment = 0, selector = 0;
    ASSERT_TRUE(dos::allocate_dos_memory(0x10, segment, selector));
    ASSERT_TRUE(dos::free_descriptor(dos::startup_info().linear_memory_selector));
    EXPECT_EXIT(dos::terminate(0), ::testing::ExitedWithCode(0), "without freeing selector");
}

// A fresh machine's memory reads as zero, whatever the last one left in it.
TEST_F(PcTest, ResetClearsConventionalMemory)
{
    for (std::uint32_t linear : {0x500u, 0x10000u, 0x9FFFFu, 0x10FFFFu}) standin::poke(linear, 0xAA);
    restart(standin::Switches{});
    for (std::uint32_t linear : {0x500u, 0x10000u, 0x9FFFFu, 0x10FFFFu}) EXPECT_EQ(standin::peek(linear), 0) << linear;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(standin::pc().memory.data()) % 4096, 0u);
}

// The block is the one machine's: a second memory would share its bytes.
TEST_F(PcTest, ASecondConventionalMemoryIsRefused)
{
    standin::ConventionalMemory second;
    EXPECT_DEATH(second.clear(), "a second conventional memory");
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

// The host's entries become DOS's environment block as they are, in their
// order: each ends in a zero and one more zero ends the block. With a short
// command line a parent's CMDLINE stays, as a shell would leave it.
TEST_F(PcTest, BootMakesTheEnvironmentBlockFromTheHostsEntries)
{
    char program[] = "dosdigest";
    char file[] = "a b.bin";
    char* argv[] = {program, file, nullptr};
    char path[] = "PATH=C:\\DOS";
    char cmdline[] = "CMDLINE=parent line";
    char empty_value[] = "EMPTY=";
    char* envp[] = {path, cmdline, empty_value, nullptr};
    standin::boot(2, argv, envp);
    const char block[] = "PATH=C:\\DOS\0CMDLINE=parent line\0EMPTY=\0";  // and the array's own zero
    EXPECT_EQ(standin::pc().environment, std::string(block, sizeof block));
    EXPECT_EQ(standin::pc().command_tail, " \"a b.bin\"");
}

}  // namespace
