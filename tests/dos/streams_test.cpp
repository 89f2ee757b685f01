// The DOS build's stream functions over int 21h, the transfer buffer and the
// DOS memory block of long reads, and the numbered files over them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buffer_sizes.h"
#include "common/numbered_file_cases.h"
#include "pc_fixture.h"
#include "platform/dos/streams.h"
#include "platform/services.h"

namespace {

// The sizes the rows are written in: the transfer buffer (as long as a
// stream's own buffer) and the block of long reads. The build with small
// sizes keeps their proportions, so every count below holds for both.
constexpr std::uint32_t T = sizes::transfer_buffer;
constexpr std::uint32_t B = sizes::dos_read_block;
static_assert(sizes::dos_stream_buffer == T && B * 4 == T * 15, "the rows' proportions");

// A repeating pattern of prime length, so that a misplaced piece shows.
std::string pattern_bytes(std::size_t length)
{
    std::string bytes(length, 0);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i % 251) ^ (i >> 12));
    return bytes;
}

// Long reads go through one DOS memory block; without one, through the
// transfer buffer. Every case runs both ways.
struct Memory {
    const char* what;
    bool dos_memory;
};
constexpr Memory memories[] = {{"through a DOS block", true}, {"through the transfer buffer", false}};

class StreamTest : public PcTest {
protected:
    void restart_with(const Memory& memory)
    {
        standin::Switches switches;
        switches.no_dos_memory = !memory.dos_memory;
        restart(switches);
    }
};

TEST_F(StreamTest, ReadsEveryByteWhateverTheChunks)
{
    const std::size_t size = 3 * T + 16 * T + 1000;
    const std::string content = pattern_bytes(size);
    write_file("DATA.BIN", content);
    const std::vector<std::vector<std::uint32_t>> plans = {
        {8192, 16384, 32768, 65536, 131072, 262144},  // the driver's growing chunks
        {1, 8191, 16384, 3, 262144, 5},
        {16383, 16385, 100000},
        {B - 1, 2, B, 4 * T - 1, 1, 2 * B - 1},  // across the ends of the block
        {65024, 65025, 130048, 3},            // and of a 63.5 KiB one
        {262144},
        {7},
    };
    for (const Memory& memory : memories) {
        restart_with(memory);
        for (const auto& plan : plans) {
            platform::Stream* stream = platform::fopen("DATA.BIN", "rb");
            ASSERT_NE(stream, nullptr);
            std::string read;
            std::vector<char> buffer(262144);
            for (std::size_t step = 0;; ++step) {
                std::uint32_t chunk = plan[std::min(step, plan.size() - 1)];
                std::uint32_t got = platform::fread(buffer.data(), 1, chunk, stream);
                read.append(buffer.data(), got);
                ASSERT_EQ(platform::ftell(stream), static_cast<std::int32_t>(read.size()));
                if (got < chunk) break;
            }
            EXPECT_EQ(platform::fread(buffer.data(), 1, 100, stream), 0u);
            EXPECT_EQ(read.size(), content.size());
            EXPECT_TRUE(read == content) << memory.what << ", plan starting " << plan[0];
            EXPECT_EQ(platform::fclose(stream), 0);
        }
    }
}

TEST_F(StreamTest, LongReadsTakeOneDosBlockForTheWholeRun)
{
    write_file("DATA.BIN", pattern_bytes(3 * 262144));
    std::vector<char> buffer(262144);
    for (int file = 0; file < 2; ++file) {
        platform::Stream* stream = platform::fopen("DATA.BIN", "rb");
        for (int read = 0; read < 3; ++read) ASSERT_EQ(platform::fread(buffer.data(), 1, 262144, stream), 262144u);
        platform::fclose(stream);
        ASSERT_EQ(standin::pc().dos_blocks.size(), 1u);
    }
    const standin::DosBlock block = standin::pc().dos_blocks.front();
    std::uint32_t size = block.paragraphs * 16u;
    EXPECT_EQ(size, B);
    if (!sizes::small) {
        EXPECT_EQ(size, 61440u);  // 60 KiB: the largest multiple of 4 KiB that DOS can count
    }
    EXPECT_GT(size, T);  // longer than the transfer buffer
    EXPECT_LE(size, 65535u);  // DOS's count is 16 bits
    EXPECT_EQ(size % 512, 0u);
    EXPECT_LE(block.segment * 16u + size, 0xA0000u);

    dos::free_read_block();
    EXPECT_TRUE(standin::pc().dos_blocks.empty());
}

// The block of long reads crosses no 64 KiB line of memory (DOS would split
// each read into it in three disk commands). DOS memory is laid out first by
// blocks of these sizes from its start, 0x20000, the marked ones given back
// again; DOS gives the first free memory that fits.
struct LayoutCase {
    const char* what;
    std::vector<std::uint32_t> bytes;   // blocks taken first, in order (multiples of 16)
    std::vector<std::size_t> given_back;
    std::uint32_t block_at;             // where the read block is then
};

TEST_F(StreamTest, ReadBlockCrossesNo64KibLine)
{
    const std::uint32_t line = 0x30000;  // the first line above DOS memory's start
    const std::uint32_t up_to_line = line - standin::dos_memory_start - B;
    const LayoutCase cases[] = {
        {"free memory from the start", {}, {}, standin::dos_memory_start},
        {"ending on the line", {up_to_line}, {}, line - B},
        {"a paragraph across: moved up to the line", {up_to_line + 16}, {}, line},
        {"all but a paragraph across: moved up", {0x10000 - 16}, {}, line},
        // A gap of exactly a block across the line, taken memory after it:
        // the next free memory that fits, which crosses nothing.
        {"a gap across the line: the memory past it", {up_to_line + 16, B, 0x100}, {1}, line + 0x110},
        // The memory past that ends so that a block there crosses the next
        // line too: the first block is kept, across its line.
        {"the second place crosses too: the first kept", {up_to_line + 16, B, 0x10000 - B}, {1},
         line - B + 16},
    };
    write_file("DATA.BIN", pattern_bytes(4 * B));
    for (const LayoutCase& layout : cases) {
        restart_with(memories[0]);
        std::vector<std::uint16_t> taken;
        for (std::uint32_t bytes : layout.bytes) {
            std::uint16_t segment = 0, selector = 0;
            ASSERT_TRUE(dos::allocate_dos_memory(static_cast<std::uint16_t>(bytes / 16), segment, selector));
            taken.push_back(selector);
        }
        std::vector<std::uint16_t> kept;
        for (std::size_t index = 0; index < taken.size(); ++index) {
            bool given_back = std::find(layout.given_back.begin(), layout.given_back.end(), index) !=
                              layout.given_back.end();
            if (given_back) {
                ASSERT_TRUE(dos::free_dos_memory(taken[index]));
            } else {
                kept.push_back(taken[index]);
            }
        }

        platform::Stream* stream = platform::fopen("DATA.BIN", "rb");
        std::string read(4 * B, 0);
        ASSERT_EQ(platform::fread(read.data(), 1, 4 * B, stream), 4 * B) << layout.what;
        EXPECT_TRUE(read == pattern_bytes(4 * B)) << layout.what;
        platform::fclose(stream);

        // The fillers and the block, nothing held besides.
        ASSERT_EQ(standin::pc().dos_blocks.size(), kept.size() + 1) << layout.what;
        bool found = false;
        for (const standin::DosBlock& block : standin::pc().dos_blocks) {
            if (std::find(kept.begin(), kept.end(), block.selector) != kept.end()) continue;
            found = true;
            EXPECT_EQ(block.segment * 16u, layout.block_at) << layout.what;
            EXPECT_EQ(block.paragraphs * 16u, B) << layout.what;
        }
        EXPECT_TRUE(found) << layout.what;
    }
}

TEST_F(StreamTest, ShortReadsNeedNoDosBlock)
{
    write_file("DATA.BIN", pattern_bytes(100000));
    platform::Stream* stream = platform::fopen("DATA.BIN", "rb");
    std::vector<char> buffer(T);
    for (std::uint32_t chunk : {1u, T / 2, T, T, 100u}) platform::fread(buffer.data(), 1, chunk, stream);
    EXPECT_TRUE(standin::pc().dos_blocks.empty());
    platform::fclose(stream);
}

// A read longer than the transfer buffer (T, 16,384 bytes as built) goes to
// DOS in pieces of the long reads' block (B, 61,440 bytes: the largest
// multiple of 4 KiB under DOS's 16-bit count), or of the transfer buffer when
// DOS has no block to give. Reads stop at the first short piece; a file that
// ends on a piece's end costs one more call, which finds nothing. A read of
// at most T bytes takes the transfer buffer whatever the block.
struct LongReadCase {
    std::uint32_t file_size;
    std::uint32_t asked;
    std::uint32_t calls_through_block;
    std::uint32_t calls_through_transfer_buffer;
};

TEST_F(StreamTest, LongReadsAroundSixtyFourKibibytes)
{
    const LongReadCase cases[] = {
        {16 * T, 16 * T, 5, 16},    // 4 x B + T; 16 x T
        {4 * T - 1, 16 * T, 2, 4},  // B + T / 4 - 1; 3 x T + T - 1
        {4 * T, 16 * T, 2, 5},      // B + T / 4; 4 x T, then the end
        {4 * T + 1, 16 * T, 2, 5},  // B + T / 4 + 1; 4 x T + 1
        {B, 16 * T, 2, 4},          // B, then the end; 3 x T + 3 / 4 T
        {B + 1, 16 * T, 2, 4},      // B + 1; 3 x T + 3 / 4 T + 1
        {T, 16 * T, 1, 2},          // T short of the block; T, then the end
        {20 * T, T, 1, 1},          // one transfer buffer either way
        {20 * T, T + 1, 1, 2},      // T + 1; T + 1
        {20 * T, B, 1, 4},          // B; 3 x T + 3 / 4 T
        {20 * T, 4 * T - 1, 2, 4},  // B + T / 4 - 1; 3 x T + T - 1
        {20 * T, 4 * T, 2, 4},      // B + T / 4; 4 x T
        {20 * T, 16 * T, 5, 16},
    };
    for (const Memory& memory : memories) {
        restart_with(memory);
        for (const LongReadCase& read : cases) {
            const std::string content = pattern_bytes(read.file_size);
            write_file("DATA.BIN", content);
            platform::Stream* stream = platform::fopen("DATA.BIN", "rb");
            std::vector<char> buffer(read.asked);
            std::uint32_t before = standin::pc().file_reads;
            std::uint32_t got = platform::fread(buffer.data(), 1, read.asked, stream);
            std::uint32_t calls = standin::pc().file_reads - before;
            std::uint32_t expected = std::min(read.file_size, read.asked);
            std::string what = std::string(memory.what) + ", " + std::to_string(read.file_size) + " bytes, " +
                               std::to_string(read.asked) + " asked";
            ASSERT_EQ(got, expected) << what;
            EXPECT_TRUE(std::string(buffer.data(), got) == content.substr(0, got)) << what;
            EXPECT_EQ(calls, memory.dos_memory ? read.calls_through_block : read.calls_through_transfer_buffer)
                << what;
            platform::fclose(stream);
        }
    }
}

struct ReadErrorCase {
    std::uint32_t error_at;  // the DOS call whose piece covers this offset fails
    std::uint32_t returned_through_block;
    std::uint32_t returned_through_transfer_buffer;
};

// A failed DOS call loses its whole piece: a read of 16 x T bytes from the
// start returns the pieces before it, B or T bytes each, and the next read
// meets the error again.
TEST_F(StreamTest, ReadErrorEndsTheReadWithThePiecesBefore)
{
    write_file("DATA.BIN", pattern_bytes(25 * T));
    const ReadErrorCase cases[] = {
        {0, 0, 0},
        {T / 3, 0, 0},
        {T - 1, 0, 0},
        {T, 0, T},
        {T + T / 8, 0, T},
        {B - 1, 0, 3 * T},
        {B, B, 3 * T},
        {B + T / 8, B, 3 * T},
        {4 * T, B, 4 * T},
        {17 * T / 2 - 1, 2 * B, 8 * T},
        {3 * B + 1, 3 * B, 11 * T},
        {4 * B, 4 * B, 15 * T},
        {16 * T - 1, 4 * B, 15 * T},
    };
    for (const Memory& memory : memories) {
        for (const ReadErrorCase& fault : cases) {
            restart_with(memory);
            platform::Stream* stream = platform::fopen("DATA.BIN", "rb");
            std::vector<char> buffer(16 * T);
            ASSERT_EQ(platform::fread(buffer.data(), 1, T + T / 4, stream), T + T / 4);  // takes the block
            platform::fseek(stream, 0, platform::seek_start);
            standin::pc().switches.read_error_at = fault.error_at;
            std::string what = std::string(memory.what) + ", error at " + std::to_string(fault.error_at);
            EXPECT_EQ(platform::fread(buffer.data(), 1, 16 * T, stream),
                      memory.dos_memory ? fault.returned_through_block : fault.returned_through_transfer_buffer)
                << what;
            EXPECT_EQ(platform::fread(buffer.data(), 1, 16 * T, stream), 0u) << what;
            EXPECT_EQ(platform::fclose(stream), 0) << what;  // a read error is nothing to report at close
        }
    }
}

TEST_F(StreamTest, ElementSizeCountsWholeElements)
{
    write_file("DATA.BIN", pattern_bytes(10));
    platform::Stream* stream = platform::fopen("DATA.BIN", "rb");
    char buffer[16];
    EXPECT_EQ(platform::fread(buffer, 4, 4, stream), 2u);  // 10 bytes: two whole elements
    platform::fclose(stream);
}

struct SizeCase {
    std::int64_t size;
    std::int32_t tell;
};

// DOS positions are 32 bits: from 2 GiB on the tell of the end reads negative.
TEST_F(StreamTest, TellAtTheEndOfLargeSparseFiles)
{
    const SizeCase cases[] = {
        {1, 1},
        {2147483647, 2147483647},
        {2147483648LL, -2147483647 - 1},
        {3221225472LL, -1073741824},
        {4294967295LL, -1},
        {4294967296LL + 5, 5},
    };
    for (const SizeCase& file : cases) {
        write_file("SPARSE.BIN", "");
        ASSERT_EQ(truncate("SPARSE.BIN", file.size), 0);
        platform::Stream* stream = platform::fopen("sparse.bin", "rb");
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(platform::fseek(stream, 0, platform::seek_end), 0);
        EXPECT_EQ(platform::ftell(stream), file.tell) << file.size;
        EXPECT_EQ(platform::fseek(stream, 0, platform::seek_start), 0);
        EXPECT_EQ(platform::ftell(stream), 0);
        char byte = 1;
        EXPECT_EQ(platform::fread(&byte, 1, 1, stream), 1u);
        EXPECT_EQ(byte, 0);
        platform::fclose(stream);
    }
}

// A seek drops what the buffer still holds (DOS is past it); from the
// current position, which the program never asks for, it is refused.
struct SeekCase {
    int origin;
    std::int32_t offset;
    int returned;
    std::int32_t tell_after;  // the next byte read is content[tell_after]
};

TEST_F(StreamTest, SeeksFromTheStartOrTheEndOnly)
{
    const std::string content = pattern_bytes(40000);
    write_file("DATA.BIN", content);
    const SeekCase cases[] = {
        {platform::seek_start, 5, 0, 5},
        {platform::seek_start, 15, 0, 15},
        {platform::seek_end, -3, 0, 39997},
        {1, 5, -1, 10},
        {3, 0, -1, 10},
        {-1, 0, -1, 10},
    };
    for (const SeekCase& seek : cases) {
        platform::Stream* stream = platform::fopen("DATA.BIN", "rb");
        char bytes[10];
        ASSERT_EQ(platform::fread(bytes, 1, 10, stream), 10u);  // the buffer holds far more
        EXPECT_EQ(platform::fseek(stream, seek.offset, seek.origin), seek.returned) << seek.origin;
        EXPECT_EQ(platform::ftell(stream), seek.tell_after) << seek.origin;
        ASSERT_EQ(platform::fread(bytes, 1, 1, stream), 1u);
        EXPECT_EQ(bytes[0], content[seek.tell_after]) << seek.origin;
        platform::fclose(stream);
    }
}

struct OpenCase {
    const char* name;
    const char* mode;
    bool opens;
};

TEST_F(StreamTest, OpensByDosNames)
{
    make_directory("Sub");
    write_file("Sub/data.bin", "x");
    const OpenCase cases[] = {
        {"Sub/data.bin", "rb", true},  {"SUB\\DATA.BIN", "rb", true}, {"sub/DATA.bin", "r", true},
        {"C:SUB\\DATA.BIN", "rb", true}, {"SUB\\NONE.BIN", "rb", false}, {"NONE\\DATA.BIN", "rb", false},
        {"SUB", "rb", false},            {"", "rb", false},            {"SUB\\DATA.BIN", "r+", false},
        {"SUB\\DATA.BIN", "ab", false}, {"SUB\\DATA.BIN", "wb", false}, {"SUB\\DATA.BIN", "w", false},
        {"SUB\\NEW.BIN", "wb", false},
    };
    for (const OpenCase& open : cases) {
        platform::Stream* stream = platform::fopen(open.name, open.mode);
        EXPECT_EQ(stream != nullptr, open.opens) << open.name << " " << open.mode;
        if (stream != nullptr) platform::fclose(stream);
    }
    // Only reading opens: no mode creates a file or cuts one.
    EXPECT_EQ(read_file("Sub/data.bin"), "x");
    EXPECT_FALSE(file_exists("Sub/NEW.BIN"));
}

TEST_F(StreamTest, RunsOutOfHandlesLikeDos)
{
    write_file("DATA.BIN", "x");
    std::vector<platform::Stream*> streams;
    for (;;) {
        platform::Stream* stream = platform::fopen("DATA.BIN", "rb");
        if (stream == nullptr) break;
        streams.push_back(stream);
        ASSERT_LT(streams.size(), 20u);
    }
    EXPECT_EQ(streams.size(), 15u);  // handles 5 to 19
    for (platform::Stream* stream : streams) EXPECT_EQ(platform::fclose(stream), 0);
    EXPECT_NE(platform::fopen("DATA.BIN", "rb"), nullptr);
}

TEST_F(StreamTest, WritesEveryByteWhateverTheSizes)
{
    const std::string content = pattern_bytes(100000);
    bool taken = true;
    platform::Stream* stream = platform::create_new_file("OUT.BIN", taken);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(taken);
    ASSERT_EQ(platform::setvbuf(stream, nullptr, platform::full_buffering, 8192), 0);
    std::size_t at = 0;
    for (std::uint32_t piece : {1u, 8191u, 8192u, 3u, 50000u, 7u}) {
        ASSERT_EQ(platform::fwrite(content.data() + at, 1, piece, stream), piece);
        at += piece;
        EXPECT_EQ(platform::ftell(stream), static_cast<std::int32_t>(at));
    }
    platform::fwrite(content.data() + at, 1, static_cast<std::uint32_t>(content.size() - at), stream);
    EXPECT_EQ(platform::fclose(stream), 0);
    EXPECT_TRUE(read_file("OUT.BIN") == content);
}

TEST_F(StreamTest, BufferIsSetBeforeTheFirstUseOnly)
{
    bool taken = false;
    platform::Stream* stream = platform::create_new_file("OUT.BIN", taken);
    char own[64];
    EXPECT_NE(platform::setvbuf(stream, own, 1, sizeof own), 0);  // full buffering only
    EXPECT_EQ(platform::setvbuf(stream, own, platform::full_buffering, sizeof own), 0);
    platform::fwrite("abc", 1, 3, stream);
    EXPECT_NE(platform::setvbuf(stream, nullptr, platform::full_buffering, 8192), 0);
    EXPECT_EQ(read_file("OUT.BIN"), "");  // still in the buffer
    EXPECT_EQ(platform::fclose(stream), 0);
    EXPECT_EQ(read_file("OUT.BIN"), "abc");
}

TEST_F(StreamTest, StreamsGiveBackTheirMemory)
{
    write_file("DATA.BIN", pattern_bytes(20000));
    std::int64_t before = standin::pc().heap_in_use;
    platform::Stream* stream = platform::fopen("DATA.BIN", "rb");
    char bytes[100];
    platform::fread(bytes, 1, sizeof bytes, stream);
    platform::fclose(stream);
    bool taken = false;
    stream = platform::create_new_file("OUT.BIN", taken);
    platform::setvbuf(stream, nullptr, platform::full_buffering, 8192);
    platform::fwrite(bytes, 1, sizeof bytes, stream);
    platform::fclose(stream);
    EXPECT_EQ(standin::pc().heap_in_use, before);
}

TEST_F(StreamTest, NoMemoryForABufferWorksUnbuffered)
{
    const std::string content = pattern_bytes(30000);
    write_file("DATA.BIN", content);
    standin::Switches switches;
    switches.memory_limit = 200;  // room for a stream record, not for a buffer
    restart(switches);
    platform::Stream* stream = platform::fopen("DATA.BIN", "rb");
    ASSERT_NE(stream, nullptr);
    std::string read(content.size(), 0);
    EXPECT_EQ(platform::fread(read.data(), 1, 5, stream), 5u);
    EXPECT_EQ(platform::fread(read.data() + 5, 1, 29995, stream), 29995u);
    EXPECT_TRUE(read == content);
    platform::fclose(stream);
}

// ---- The numbered files of the result over these streams.

class ResultFileTest : public PcTest {
protected:
    // No number stays open into the next test's machine.
    void TearDown() override
    {
        for (unsigned number = 1; number <= 255; ++number) platform::close_file(number);
        PcTest::TearDown();
    }
    unsigned write_result(const char* name, const char* text)
    {
        unsigned number = platform::free_file_number();
        platform::open_file_for_writing(name, number);
        if (platform::file_error() != platform::file_ok) return platform::file_error();
        platform::put_text(number, text);
        if (platform::file_error() != platform::file_ok) return platform::file_error();
        platform::close_file(number);
        return platform::file_error();
    }
};

// The numbered-file cases both sides run (common/numbered_file_cases.h).
class NumberedFileCaseTest : public ResultFileTest, public testing::WithParamInterface<numbered_file_cases::Case> {};

TEST_P(NumberedFileCaseTest, ErrorsAndFiles)
{
    const numbered_file_cases::Faults& faults = GetParam().faults;
    standin::Switches switches;
    if (faults.disk_full) switches.disk_free = 0;
    switches.close_fails = faults.close_fails;
    if (faults.race != nullptr) switches.race_name = faults.race;
    restart(switches);
    numbered_file_cases::run(GetParam(), "");  // the racing program makes an empty file
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberedFileCaseTest, testing::ValuesIn(numbered_file_cases::all()),
                         numbered_file_cases::name_of);

// Full disk and failing close are among the cases both sides run; a disk that
// takes 3 more bytes takes them at the close, which reports the rest lost, and
// the 3 bytes go with the file.
TEST_F(ResultFileTest, DiskThatFillsMidwayFailsAtClose)
{
    standin::Switches switches;
    switches.disk_free = 3;
    restart(switches);
    EXPECT_EQ(write_result("RESULT.TXT", "A RESULT TEXT\r\n"), platform::file_write_failed);
    EXPECT_EQ(platform::free_file_number(), 1u);
    EXPECT_FALSE(file_exists("RESULT.TXT"));
}

TEST_F(ResultFileTest, TooLongAWriteForTheDiskFailsAtOnce)
{
    standin::Switches switches;
    switches.disk_free = 100;
    restart(switches);
    unsigned number = platform::free_file_number();
    platform::open_file_for_writing("RESULT.TXT", number);
    std::string text(20000, 'r');
    platform::put_text(number, Text(text.data(), text.size()));
    EXPECT_EQ(platform::file_error(), platform::file_write_failed);
    platform::close_file(number);
    EXPECT_EQ(platform::file_error(), platform::file_write_failed);
    // The 100 bytes that fitted are deleted with the file.
    EXPECT_FALSE(file_exists("RESULT.TXT"));
}

}  // namespace
