// The numbered-file table and the input stream over the Win32 side and the
// msvcrt stand-in: error numbers, Windows file names, files of 2 GiB and more,
// and the stand-in's file faults.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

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
        standin::reset_switches();
        for (unsigned number = 1; number <= 255; ++number) platform::close_file(number);
    }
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
    EXPECT_EQ(platform::free_file_number(), 0u);
    platform::close_file(200);
    platform::close_file(37);
    EXPECT_EQ(platform::free_file_number(), 37u);
    platform::open_file_for_reading("in.bin", 37);
    EXPECT_EQ(platform::free_file_number(), 200u);
}

// One call after a given set-up, and the error number it must leave.
struct ErrorCase {
    const char* name;
    void (*call)();
    unsigned error;
};

void PrintTo(const ErrorCase& c, std::ostream* out)
{
    *out << c.name;
}

void open_existing(unsigned number) { platform::open_file_for_reading("in.bin", number); }

class FileErrorTest : public FilesTest, public testing::WithParamInterface<ErrorCase> {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        dir.write("in.bin", "data");
        open_existing(9);  // number 9 is open in every case
    }
};

TEST_P(FileErrorTest, ErrorNumberAfterTheCall)
{
    GetParam().call();
    EXPECT_EQ(file_error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FileErrorTest,
    testing::Values(
        ErrorCase{"ReadNumberZero", [] { open_existing(0); }, 1},
        ErrorCase{"ReadNumber256", [] { open_existing(256); }, 1},
        ErrorCase{"ReadNumberAlreadyOpen", [] { open_existing(9); }, 1},
        ErrorCase{"ReadNumber255", [] { open_existing(255); }, 0},
        ErrorCase{"ReadMissingFile", [] { platform::open_file_for_reading("missing.bin", 5); }, 2},
        ErrorCase{"ReadADirectory", [] { platform::open_file_for_reading(".", 5); }, 2},
        ErrorCase{"WriteNumberZero", [] { platform::open_file_for_writing("new.txt", 0); }, 1},
        ErrorCase{"WriteNumber256", [] { platform::open_file_for_writing("new.txt", 256); }, 1},
        ErrorCase{"WriteNumberAlreadyOpen", [] { platform::open_file_for_writing("new.txt", 9); }, 1},
        ErrorCase{"WriteIntoMissingDirectory", [] { platform::open_file_for_writing("no\\such\\new.txt", 5); }, 2},
        ErrorCase{"WriteExistingName", [] { platform::open_file_for_writing("in.bin", 5); }, 4},
        ErrorCase{"PutEmptyTextNumberZero", [] { platform::put_text(0, ""); }, 0},
        ErrorCase{"PutEmptyTextNotOpen", [] { platform::put_text(5, ""); }, 0},
        ErrorCase{"PutEmptyTextNumber256", [] { platform::put_text(256, ""); }, 0},
        ErrorCase{"PutTextNotOpen", [] { platform::put_text(5, "x"); }, 1},
        ErrorCase{"PutTextNumberZero", [] { platform::put_text(0, "x"); }, 1},
        ErrorCase{"PutTextNumber256", [] { platform::put_text(256, "x"); }, 1},
        ErrorCase{"CloseNumberZero", [] { platform::close_file(0); }, 1},
        ErrorCase{"CloseNumber256", [] { platform::close_file(256); }, 1},
        ErrorCase{"CloseNotOpen", [] { platform::close_file(5); }, 1},
        ErrorCase{"CloseOpen", [] { platform::close_file(9); }, 0},
        ErrorCase{"CloseTwice", [] { platform::close_file(9); platform::close_file(9); }, 1},
        ErrorCase{"CloseAfterFailedOpen",
                  [] { platform::open_file_for_reading("missing.bin", 5); platform::close_file(5); }, 1}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST_F(FilesTest, ResultTextReachesTheFileWhole)
{
    platform::open_file_for_writing("result.txt", 3);
    ASSERT_EQ(file_error(), 0u);
    platform::put_text(3, "NAME 1 = $1 = 1 B\r\n");
    EXPECT_EQ(file_error(), 0u);
    platform::put_text(3, "");
    platform::put_text(3, "0123'4567\r\n");
    EXPECT_EQ(file_error(), 0u);
    platform::close_file(3);
    EXPECT_EQ(file_error(), 0u);
    EXPECT_EQ(dir.read("result.txt"), "NAME 1 = $1 = 1 B\r\n0123'4567\r\n");
    EXPECT_EQ(platform::free_file_number(), 1u);
}

TEST_F(FilesTest, ShortWriteIsErrorThree)
{
    standin::switches().file_write_limit = 4;
    platform::open_file_for_writing("result.txt", 1);
    platform::put_text(1, "0123456789");
    EXPECT_EQ(file_error(), 3u);
    platform::close_file(1);
    EXPECT_EQ(file_error(), 0u);
    EXPECT_FALSE(dir.exists("result.txt"));  // the part written is not left behind
}

TEST_F(FilesTest, FailedCloseIsErrorThreeAndFreesTheNumber)
{
    platform::open_file_for_writing("result.txt", 1);
    platform::put_text(1, "text");
    EXPECT_EQ(file_error(), 0u);
    standin::switches().close_fails = true;
    platform::close_file(1);
    EXPECT_EQ(file_error(), 3u);
    EXPECT_EQ(platform::free_file_number(), 1u);
}

TEST_F(FilesTest, FullDiskShowsWhenTheBufferIsWrittenOutAtClose)
{
    standin::switches().disk_full = true;
    platform::open_file_for_writing("result.txt", 1);
    ASSERT_EQ(file_error(), 0u);
    platform::put_text(1, "a short text stays in the 8 KiB buffer");
    EXPECT_EQ(file_error(), 0u);
    platform::close_file(1);
    EXPECT_EQ(file_error(), 3u);
    EXPECT_FALSE(dir.exists("result.txt"));
}

TEST_F(FilesTest, FullDiskFailsATextLargerThanTheBufferAtOnce)
{
    standin::switches().disk_full = true;
    platform::open_file_for_writing("result.txt", 1);
    platform::put_text(1, Text(std::string(9000, 'x').c_str()));
    EXPECT_EQ(file_error(), 3u);
}

TEST_F(FilesTest, ExistingFileIsNeverEmptiedWhateverTheCaseOfItsName)
{
    dir.write("out.txt", "keep me");
    for (const char* name : {"out.txt", "OUT.TXT", "Out.Txt"}) {
        platform::open_file_for_writing(name, 1);
        EXPECT_EQ(file_error(), 4u) << name;
        EXPECT_EQ(dir.read("out.txt"), "keep me") << name;
    }
    EXPECT_EQ(platform::free_file_number(), 1u);
}

TEST_F(FilesTest, FileThatAppearsBeforeTheExclusiveCreateIsLeftUntouched)
{
    standin::switches().races = 1;
    platform::open_file_for_reading("NEW.TXT", 1);
    EXPECT_EQ(file_error(), 2u);  // the name looked free
    platform::open_file_for_writing("NEW.TXT", 1);
    EXPECT_EQ(file_error(), 4u);
    EXPECT_EQ(dir.read("NEW.TXT"), standin::race_text);
    // The next name is free for real.
    platform::open_file_for_writing("NEW.TX1", 1);
    EXPECT_EQ(file_error(), 0u);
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

TEST_F(FilesTest, TellGivesSigned32BitPositionsAndMinusOneBeyond)
{
    struct Case {
        std::uint64_t size;
        std::int32_t tell;
    };
    for (Case c : {Case{0, 0}, Case{5, 5}, Case{0x7FFFFFFF, 0x7FFFFFFF}, Case{0x80000000, -1},
                   Case{std::uint64_t{3} << 30, -1}, Case{0xFFFFFFFF, -1}, Case{0x100000005, -1}}) {
        dir.write("sized.bin", "");
        std::filesystem::resize_file(dir.path() / "sized.bin", c.size);  // sparse
        platform::Stream* stream = platform::fopen("SIZED.BIN", "rb");
        ASSERT_NE(stream, nullptr);
        platform::fseek(stream, 0, platform::seek_end);
        EXPECT_EQ(platform::ftell(stream), c.tell) << c.size;
        platform::fseek(stream, 0, platform::seek_start);
        EXPECT_EQ(platform::ftell(stream), 0) << c.size;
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
    ASSERT_EQ(::pwrite(fd, "01234567", 8, static_cast<off_t>(two_gib - 4)), 8);
    ASSERT_EQ(::pwrite(fd, "tail", 4, static_cast<off_t>(size - 4)), 4);
    ::close(fd);

    platform::Stream* stream = platform::fopen("big.bin", "rb");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(platform::fseek(stream, 0x7FFFFFFC, platform::seek_start), 0);
    char bytes[8];
    ASSERT_EQ(platform::fread(bytes, 1, 8, stream), 8u);
    EXPECT_EQ(std::string(bytes, 8), "01234567");
    EXPECT_EQ(platform::ftell(stream), -1);
    // On to the end, in the driver's reads of 256 KiB.
    static char chunk[262144];
    std::uint64_t read_on = 0;
    std::uint32_t got = 0;
    std::string last;
    while ((got = platform::fread(chunk, 1, sizeof chunk, stream)) != 0) {
        read_on += got;
        last.append(chunk, got);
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
    EXPECT_EQ(platform::fread(bytes, 1, 64, stream), 36u);
    EXPECT_EQ(platform::fread(bytes, 1, 64, stream), 0u);
    EXPECT_EQ(platform::fread(bytes, 1, 64, stream), 0u);
    platform::fclose(stream);
}

TEST_F(FilesTest, ReadsOfEverySizeDeliverTheFileInOrder)
{
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += static_cast<char>(i % 251);
    dir.write("in.bin", bytes);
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
