// The numbered-file table and the input stream over the Win32 side and the
// msvcrt stand-in: the numbered-file cases both sides run, all 255 numbers,
// Windows file names, files of 2 GiB and more, and the stand-in's file faults.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/numbered_file_cases.h"
#include "platform/services.h"
#include "standin/win32/switches.h"
#include "temp_dir.h"

namespace {

using platform::file_error;

class FilesTest : public testing::Test {
protected:
    void SetUp() override { standin::reset_switches(); }
    void TearDown() override
    {
        // The switches go first, so that a fault set by the test, such as close_fails, does not
        // act on the closes below.
        standin::reset_switches();
        // Every number is closed, open or not, since a test may stop at a failed ASSERT with files
        // still open. One left open would change what free_file_number gives later.
        for (unsigned number = 1; number <= 255; ++number) platform::close_file(number);
    }
    // As a member it is made before SetUp and destroyed after TearDown, so the numbered files are
    // closed before their directory is removed.
    test_support::TempDir dir;
};

TEST_F(FilesTest, FreeFileNumberIsTheLowestFreeAndZeroWhenAllAreOpen)
{
    dir.write("in.bin", "data");
    EXPECT_EQ(platform::free_file_number(), 1u);
    for (unsigned number = 1; number <= 255; ++number) {
        platform::open_file_for_reading("in.bin", number);
        ASSERT_EQ(file_error(), 0u) << number;
    }
    // Numbers run from 1 to 255, so 0 can stand for "none free".
    EXPECT_EQ(platform::free_file_number(), 0u);
    // 200 is freed before 37, so the answer 37 shows that the lowest number wins and not the one
    // freed first. With 37 open again, 200 is the only number left.
    platform::close_file(200);
    platform::close_file(37);
    EXPECT_EQ(platform::free_file_number(), 37u);
    platform::open_file_for_reading("in.bin", 37);
    EXPECT_EQ(platform::free_file_number(), 200u);
}

// The numbered-file cases both sides run (common/numbered_file_cases.h).
class NumberedFileCaseTest : public FilesTest, public testing::WithParamInterface<numbered_file_cases::Case> {};

TEST_P(NumberedFileCaseTest, ErrorsAndFiles)
{
    // The case's faults must be in the switches before run() starts. Nothing is undone here,
    // because TearDown resets them even when the case fails.
    const numbered_file_cases::Faults& faults = GetParam().faults;
    standin::switches().disk_full = faults.disk_full;
    standin::switches().close_fails = faults.close_fails;
    standin::switches().races = faults.race != nullptr ? 1 : 0;  // the next create, whatever its name
    numbered_file_cases::run(GetParam(), standin::race_text);
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberedFileCaseTest, testing::ValuesIn(numbered_file_cases::all()),
                         numbered_file_cases::name_of);

TEST_F(FilesTest, ShortWriteIsErrorThree)
{
    // Ten characters are written against a limit of 4, so the write comes up short.
    standin::switches().file_write_limit = 4;
    platform::open_file_for_writing("result.txt", 1);
    platform::put_text(1, "0123456789");
    EXPECT_EQ(file_error(), 3u);
    platform::close_file(1);
    // A close that succeeds sets the error back to 0, so the error of put_text has to be read
    // before close_file.
    EXPECT_EQ(file_error(), 0u);
    EXPECT_FALSE(dir.exists("result.txt"));  // the part written is not left behind
}

TEST_F(FilesTest, NamesMatchWithoutRegardToCaseAndBackslashSeparates)
{
    dir.write("data.bin", "lower");
    dir.write("Sub/Deeper/File.Txt", "nested");
    struct Case {
        const char* name;
        const char* bytes;
    };
    for (Case c : {Case{"DATA.BIN", "lower"}, Case{"data.bin", "lower"}, Case{"SUB\\DEEPER\\FILE.TXT", "nested"},
                   Case{"sub/deeper\\file.txt", "nested"}, Case{".\\SUB\\..\\DATA.BIN", "lower"}}) {
        platform::Stream* stream = platform::fopen(c.name, "rb");
        ASSERT_NE(stream, nullptr) << c.name;
        char bytes[16] = {};
        // The contents are shorter than the 16-byte buffer, so one read gets the whole file and
        // its count gives the length to compare.
        std::uint32_t got = platform::fread(bytes, 1, sizeof bytes, stream);
        EXPECT_EQ(std::string(bytes, got), c.bytes) << c.name;
        EXPECT_EQ(platform::fclose(stream), 0);
    }
    // A new file in an existing directory takes the directory's spelling.
    platform::open_file_for_writing("SUB\\RESULT.TXT", 1);
    ASSERT_EQ(file_error(), 0u);
    platform::close_file(1);
    EXPECT_TRUE(dir.exists("Sub/RESULT.TXT"));
}

TEST_F(FilesTest, DirectoryCannotBeOpenedForReading)
{
    dir.write("folder/inside.txt", "x");
    EXPECT_EQ(platform::fopen("FOLDER", "rb"), nullptr);
    EXPECT_EQ(platform::fopen("folder\\", "rb"), nullptr);
}

// The same answers whether msvcrt's ftell refuses positions past 2 GiB (as
// Windows' does) or gives them modulo 2^32 (as Wine's does: 4 GiB + 1 byte
// would read as 1 and be hashed as a file of one byte).
TEST_F(FilesTest, TellGivesSigned32BitPositionsAndMinusOneBeyond)
{
    struct Case {
        std::uint64_t size;
        std::int32_t tell;
    };
    // Both kinds of ftell must lead to the same table of answers, so the whole table runs once for
    // each.
    for (bool wraps : {false, true}) {
        standin::switches().ftell_wraps = wraps;
        // The sizes sit around the places where a 32-bit position misleads. 0x7FFFFFFF is the
        // largest that fits and 0x80000000 the first that does not. Modulo 2^32, 0x100000005 would
        // read as 5 and 0x17FFFFFFF as 0x7FFFFFFF, both believable sizes, while 0x180000000 would
        // read as a negative number.
        for (Case c : {Case{0, 0}, Case{5, 5}, Case{0x7FFFFFFF, 0x7FFFFFFF}, Case{0x80000000, -1},
                       Case{std::uint64_t{3} << 30, -1}, Case{0xFFFFFFFF, -1}, Case{0x100000000, -1},
                       Case{0x100000001, -1}, Case{0x100000005, -1}, Case{0x140000005, -1},
                       Case{0x17FFFFFFF, -1}, Case{0x180000000, -1}}) {
            dir.write("sized.bin", "");
            std::filesystem::resize_file(dir.path() / "sized.bin", c.size);  // sparse
            platform::Stream* stream = platform::fopen("SIZED.BIN", "rb");
            ASSERT_NE(stream, nullptr);
            platform::fseek(stream, 0, platform::seek_end);
            EXPECT_EQ(platform::ftell(stream), c.tell) << c.size << (wraps ? " wrapping" : "");
            // A position that could not be told must not spoil the stream: back at the start,
            // ftell gives 0 again.
            platform::fseek(stream, 0, platform::seek_start);
            EXPECT_EQ(platform::ftell(stream), 0) << c.size;
            platform::fclose(stream);
        }
    }
}

// A stream just below 2 GiB whose buffer has read ahead past it: the
// position is the reader's, not the descriptor's.
TEST_F(FilesTest, TellBelow2GiBWithTheBufferReadPastIt)
{
    // This is 256 bytes below 2 GiB, so a read-ahead of more than 256 bytes crosses the limit,
    // while the 32 bytes read below end at 0x7FFFFF20, which still fits.
    constexpr std::int32_t at = 0x7FFFFF00;
    dir.write("big.bin", "");
    std::filesystem::resize_file(dir.path() / "big.bin", (std::uint64_t{1} << 32) + 1);  // sparse
    for (bool wraps : {false, true}) {
        standin::switches().ftell_wraps = wraps;
        platform::Stream* stream = platform::fopen("big.bin", "rb");
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(platform::fseek(stream, at, platform::seek_start), 0);
        char bytes[16];
        ASSERT_EQ(platform::fread(bytes, 1, sizeof bytes, stream), sizeof bytes);
        EXPECT_EQ(platform::ftell(stream), at + 16) << (wraps ? "wrapping" : "");
        ASSERT_EQ(platform::fread(bytes, 1, sizeof bytes, stream), sizeof bytes);
        EXPECT_EQ(platform::ftell(stream), at + 32) << (wraps ? "wrapping" : "");
        platform::fclose(stream);
    }
}

TEST_F(FilesTest, ReadingGoesOnPast2GiB)
{
    constexpr std::uint64_t two_gib = std::uint64_t{1} << 31;
    constexpr std::uint64_t size = two_gib + (std::uint64_t{1} << 20) + 5;
    dir.write("big.bin", "");
    std::filesystem::resize_file(dir.path() / "big.bin", size);  // sparse
    int fd = ::open((dir.path() / "big.bin").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // The eight bytes straddle the limit: "0123" lies just below 2 GiB and "4567" from 2 GiB on.
    ASSERT_EQ(::pwrite(fd, "01234567", 8, static_cast<off_t>(two_gib - 4)), 8);
    ASSERT_EQ(::pwrite(fd, "tail", 4, static_cast<off_t>(size - 4)), 4);
    ::close(fd);

    platform::Stream* stream = platform::fopen("big.bin", "rb");
    ASSERT_NE(stream, nullptr);
    // 0x7FFFFFFC is 2 GiB less 4, an offset that still fits in 32 signed bits. What lies beyond is
    // reached by reading on, not by seeking.
    ASSERT_EQ(platform::fseek(stream, 0x7FFFFFFC, platform::seek_start), 0);
    char bytes[8];
    ASSERT_EQ(platform::fread(bytes, 1, 8, stream), 8u);
    EXPECT_EQ(std::string(bytes, 8), "01234567");
    // The reader now stands at 2 GiB + 4, which ftell cannot give. The loop below shows that
    // reading goes on all the same.
    EXPECT_EQ(platform::ftell(stream), -1);
    // On to the end, in the driver's reads of 256 KiB.
    static char chunk[262144];
    std::uint64_t read_on = 0;
    std::uint32_t got = 0;
    std::string last;
    while ((got = platform::fread(chunk, 1, sizeof chunk, stream)) != 0) {
        read_on += got;
        last.append(chunk, got);
        // Only the last four bytes are kept, across chunks. From 2 GiB + 4 there are 1048577 bytes
        // left, four full chunks and one byte, so "tai" ends the fourth chunk and "l" comes alone
        // in the fifth.
        if (last.size() > 4) last.erase(0, last.size() - 4);
    }
    EXPECT_EQ(read_on, size - two_gib - 4);
    EXPECT_EQ(last, "tail");
    platform::fclose(stream);
}

TEST_F(FilesTest, ReadErrorAtAnOffsetDeliversTheBytesBeforeItThenZero)
{
    dir.write("in.bin", std::string(1000, 'x'));
    standin::switches().read_error_at = 100;
    platform::Stream* stream = platform::fopen("in.bin", "rb");
    ASSERT_NE(stream, nullptr);
    char bytes[64];
    EXPECT_EQ(platform::fread(bytes, 1, 64, stream), 64u);
    // 64 bytes are gone and the error stands at 100, so 36 remain. The two reads after it show
    // that the stream stays at 0 and does not step over the error.
    EXPECT_EQ(platform::fread(bytes, 1, 64, stream), 36u);
    EXPECT_EQ(platform::fread(bytes, 1, 64, stream), 0u);
    EXPECT_EQ(platform::fread(bytes, 1, 64, stream), 0u);
    platform::fclose(stream);
}

TEST_F(FilesTest, ReadsOfEverySizeDeliverTheFileInOrder)
{
    std::string bytes;
    // 251 and 4096 have no common factor, so bytes 4096 apart differ (4096 % 251 is 80). A block
    // that was repeated, skipped or swapped would show in the comparison.
    for (int i = 0; i < 20000; ++i) bytes += static_cast<char>(i % 251);
    dir.write("in.bin", bytes);
    // The pieces go from single bytes, through sizes just below, at and above 4096, to one larger
    // than the whole file, which a single read must then cut short at 20000.
    for (std::uint32_t piece : {1u, 7u, 4095u, 4096u, 4097u, 8192u, 65536u}) {
        platform::Stream* stream = platform::fopen("in.bin", "rb");
        ASSERT_NE(stream, nullptr);
        std::string seen;
        std::string buffer(piece, '\0');
        std::uint32_t got = 0;
        while ((got = platform::fread(buffer.data(), 1, piece, stream)) != 0) seen.append(buffer.data(), got);
        EXPECT_EQ(seen, bytes) << piece;
        platform::fclose(stream);
    }
}

}  // namespace
