// The driver's stages over the scripted platform: every byte it prints, the
// reads it asks for, the tick arithmetic and the result-file name search.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "run/driver.h"

#ifndef DIGEST_VERSION
#error "DIGEST_VERSION comes from the build of digest_core (tests/run/CMakeLists.txt)"
#endif

namespace {

// DIGEST_VERSION has to be a string literal, since it is joined with its neighbours at compile
// time; a new version number then needs no edit here. Both run() and the argument test demand this
// text byte for byte at the start of the console.
const std::string banner =
    "\r\n"
    "| windigest / dosdigest " DIGEST_VERSION " - MD5 digest of one file |\r\n"
    "| MD5 of RFC 1321: four rounds of 16 steps per 64-byte block |\r\n"
    "\r\n"
    "| Syntax: MD5 infile [outfile] [$sizeoverride] [#sizeoverride] |\r\n"
    "\r\n";
// Expected wherever a test leaves the elapsed time at 24 ticks or less; the throughput table below
// pins that edge.
const std::string too_small =
    "Time <===> Performance\r\n"
    "Less than 1.5 s <===> ??? (File too small, take a bigger one to test)\r\n\r\n";
const std::string abc_digest = "9001'5098'3CD2'4FB0'D696'3F7D'28E1'7F72";
const std::string abc_result = "ABC.TXT 3 = $03 \r\n" + abc_digest + "\r\n";

// The period 251 is prime, so it lines up with neither the 64-byte hash block nor the power-of-two
// read sizes. The second chunk, at offset 8192, starts with 8192 % 251 = 160 rather than 0, so a
// chunk hashed twice, skipped or out of order changes the digest.
std::string pattern(std::size_t length)
{
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// Tests script the fake platform, call run(), then check the returned text, the recorded platform
// calls and the RunState that run() leaves behind.
class Driver : public ::testing::Test {
protected:
    // The fake's state is shared by the whole process, so without the reset the files, ticks and
    // switches of one test would reach the next.
    void SetUp() override { fake::reset(); }

    // The function has the same name as the namespace platform. Both work side by side because the
    // lookup of a name before :: ignores functions, so platform::TickCount still means the
    // namespace.
    fake::Platform& platform() { return fake::state(); }

    // Runs every stage on a fresh state and gives what followed the banner.
    std::string run(std::vector<std::string> arguments)
    {
        platform().arguments = std::move(arguments);
        // Only the RunState is new here; the fake platform keeps its files, switches and console.
        // A test that calls run() twice must clear the console in between, or the second result
        // would also hold the first run's output.
        state = std::make_unique<RunState>();
        run_stages(*state);
        const std::string& console = platform().console;
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns a string.
        EXPECT_EQ(console.substr(0, banner.size()), banner);
        EXPECT_EQ(platform().open_inputs, 0) << "input left open";
        // substr throws when its start lies beyond the end, so a console shorter than the banner
        // is returned whole and the comparison in the test can show it.
        return console.size() >= banner.size() ? console.substr(banner.size()) : console;
    }

    // Outlives run(), so a test can read bytes_hashed, elapsed_ticks or output_name afterwards;
    // the next run() replaces it.
    std::unique_ptr<RunState> state;
};

// ---- Start-up and the command line.

TEST_F(Driver, WholeRunPrintsExactlyTheseBytes)
{
    // Files are registered in upper case because the driver raises the letters of its arguments
    // before it opens them.
    platform().files["ABC.TXT"].bytes = "abc";
    EXPECT_EQ(run({"abc.txt"}),
              "GetFileSizeEx -> 3 = $03 \r\n\r\n\r\n" + abc_result + "\r\n" + too_small);
}

TEST_F(Driver, DosShowsTheHintUnderEveryMeasuredSize)
{
    platform().size_hint = true;
    platform().files["ABC.TXT"].bytes = "abc";
    platform().files["EMPTY"].bytes = "";
    const std::string hint = "(believe with care or use size override next time)\r\n";
    EXPECT_EQ(run({"abc.txt"}), "GetFileSizeEx -> 3 = $03 \r\n\r\n" + hint + "\r\n" + abc_result + "\r\n" + too_small);
    platform().console.clear();
    EXPECT_EQ(run({"empty"}),
              "GetFileSizeEx -> ???\r\nFATAL: Empty or corrupt file !!!\r\n\r\n" + hint + "\r\n");
    // The hint switch is still on for this run: an override suppresses the hint, as no size was
    // measured.
    platform().console.clear();
    EXPECT_EQ(run({"abc.txt", "#3"}), "Size override -> 3 = $03 \r\n\r\n" + abc_result + "\r\n" + too_small);
}

struct ArgumentCase {
    std::vector<std::string> arguments;
    std::string input_name;
    std::string output_name;
    std::uint64_t size_override;
    const char* fatal;  // nullptr: the count check passes
};

// The cases fix these rules: "#" starts a decimal override and "$" a hexadecimal one; a first
// character below "#" is ignored and one above "$" makes a name. The first name is the input and
// the last later one the output, so a, b, c give A and C. The last override wins, and an empty
// argument ends the list. Three arguments pass, four are too many, yet the names and the override
// are still filled in.
TEST_F(Driver, ArgumentsAreClassifiedByTheirFirstCharacter)
{
    // 2^37 bytes, or $2000000000, is the largest override that is kept. That value passes
    // unchanged, one more is cut back to it, and "#-5" ends there too.
    const std::uint64_t cap = std::uint64_t{1} << 37;
    std::vector<std::string> many_255(255, "x");
    std::vector<std::string> many_254(254, "x");
    std::vector<std::string> many_300(300, "x");
    const ArgumentCase cases[] = {
        {{}, "", "", 0, "No"},
        {{"", "a.bin"}, "", "", 0, "No"},
        {{"a.txt", "b.txt", "c.txt"}, "A.TXT", "C.TXT", 0, nullptr},
        {{"a.txt", "b.txt", "", "d", "e"}, "A.TXT", "B.TXT", 0, nullptr},
        {{"!x", "data.bin"}, "DATA.BIN", "", 0, nullptr},
        {{"\x01", " ", "\"q"}, "", "", 0, nullptr},
        {{"data.bin", "#1000", "#0"}, "DATA.BIN", "", 0, nullptr},
        {{"data.bin", "$ff"}, "DATA.BIN", "", 255, nullptr},
        {{"#1000"}, "", "", 1000, nullptr},
        {{"data.bin", "$2000000000"}, "DATA.BIN", "", cap, nullptr},
        {{"data.bin", "$2000000001"}, "DATA.BIN", "", cap, nullptr},
        {{"data.bin", "#200000000000"}, "DATA.BIN", "", cap, nullptr},
        {{"data.bin", "#-5"}, "DATA.BIN", "", cap, nullptr},
        // "-" is above "$": a name, not an override.
        {{"data.bin", "-#5"}, "DATA.BIN", "-#5", 0, nullptr},
        {{"\xe9t\xe9.bin"}, "\xe9T\xe9.BIN", "", 0, nullptr},
        {{"a", "b", "c", "d"}, "A", "D", 0, "Too many"},
        {{"#1", "#2", "#3", "#4"}, "", "", 4, "Too many"},
        {many_254, "X", "X", 0, "Too many"},
        {many_255, "X", "X", 0, "Too many"},
        {many_300, "X", "X", 0, "Too many"},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments.front());
        // This loop bypasses run(), so it resets by hand; the console is compared as a whole and
        // must hold one case's output.
        fake::reset();
        platform().arguments = c.arguments;
        state = std::make_unique<RunState>();
        // Calling the first stage alone means that no input file is needed and that the names can
        // be checked even when the argument count is refused.
        start_up(*state);
        EXPECT_EQ(state->input_name.data(), c.input_name);
        EXPECT_EQ(state->output_name.data(), c.output_name);
        EXPECT_EQ(state->size_override, c.size_override);
        EXPECT_EQ(state->failed, c.fatal != nullptr);
        std::string expected = banner;
        if (c.fatal != nullptr) expected += std::string("FATAL: ") + c.fatal + " arguments found !!!\r\n\r\n";
        EXPECT_EQ(platform().console, expected);
    }
}

TEST_F(Driver, FailedStartUpEndsTheRun)
{
    EXPECT_EQ(run({}), "FATAL: No arguments found !!!\r\n\r\n");
    // No clock reading shows that the run stopped before the hashing pass, which takes one at its
    // start.
    EXPECT_EQ(platform().tick_reads, 0);
}

TEST_F(Driver, LongArgumentIsOneName)
{
    // No such file exists, so the message must repeat the name; its full length shows that neither
    // the stored name nor the printed text is cut.
    std::string name(100000, 'n');
    EXPECT_EQ(run({name}), "FATAL: Failed to open file \"" + std::string(100000, 'N') + "\" !!!\r\n\r\n");
}

// ---- Opening the input and settling its size.

TEST_F(Driver, InputThatCannotBeOpened)
{
    // The file exists but cannot be opened for reading, and gives the same message as a missing
    // one.
    platform().files["LOCKED.BIN"] = {"data", false};
    EXPECT_EQ(run({"x.bin"}), "FATAL: Failed to open file \"X.BIN\" !!!\r\n\r\n");
    platform().console.clear();
    EXPECT_EQ(run({"locked.bin"}), "FATAL: Failed to open file \"LOCKED.BIN\" !!!\r\n\r\n");
    platform().console.clear();
    // An override alone passes the argument check with an empty input name; the run fails only
    // when that name is opened.
    EXPECT_EQ(run({"#1000"}), "FATAL: Failed to open file \"\" !!!\r\n\r\n");
}

TEST_F(Driver, MeasuredSizesThatAreRefused)
{
    platform().files["F.BIN"].bytes = "";
    const std::string refused = "GetFileSizeEx -> ???\r\nFATAL: Empty or corrupt file !!!\r\n\r\n\r\n";
    EXPECT_EQ(run({"f.bin"}), refused);
    // ftell's failure, and what a 2 GiB file gives, widen far above the limit.
    for (std::int64_t tell : {-1LL, -1073741824LL, -2147483648LL}) {
        platform().console.clear();
        platform().forced_tell = tell;
        EXPECT_EQ(run({"f.bin"}), refused) << tell;
    }
}

TEST_F(Driver, LargestMeasurableSizeIsAccepted)
{
    platform().files["F.BIN"].bytes = "";
    // A virtual size gives the file a length without any stored bytes. 0x7FFFFFFF is
    // 2'147'483'647, the largest size the measurement accepts.
    platform().virtual_size = 0x7FFFFFFF;
    // The first read returns nothing, so zero bytes are hashed against a measured 2'147'483'647,
    // hence the WARNING that ends the expected prefix.
    platform().read_limits = {0};  // stop the pass at once
    std::string out = run({"f.bin"});
    const std::string expected = "GetFileSizeEx -> 2'147'483'647 = $7FFF'FFFF ~ 1.9 GiB\r\n\r\n\r\nWARNING";
    EXPECT_EQ(out.substr(0, expected.size()), expected);
}

TEST_F(Driver, OverrideIsShownAndNeverMeasured)
{
    platform().files["F.BIN"].bytes = "";
    platform().forced_tell = -1;  // would be refused if it were asked
    // The file is empty, so the pass hashes 0 of the 100 bytes claimed. That brings the warning, a
    // result line that shows 0 without a hexadecimal form, and the MD5 of empty input.
    std::string out = run({"f.bin", "#100"});
    EXPECT_EQ(out,
              "Size override -> 100 = $64 \r\n\r\n"
              "WARNING: File size problem :-D\r\n\r\n"
              "F.BIN 0\r\nD41D'8CD9'8F00'B204'E980'0998'ECF8'427E\r\n\r\n" +
                  too_small);
}

// ---- The hashing pass.

TEST_F(Driver, ReadsGrowFrom8KiBTo256KiB)
{
    platform().files["BIG"].bytes = pattern(1500000);
    run({"big"});
    // The six growing reads bring 516'096 bytes and three full ones of 262'144 reach 1'302'528.
    // The tenth returns the last 197'472 and the eleventh finds the end, so there are eleven
    // requests but ten chunks.
    std::vector<std::uint32_t> expected = {8192, 16384, 32768, 65536, 131072, 262144,
                                           262144, 262144, 262144, 262144, 262144};
    EXPECT_EQ(platform().read_requests, expected);
    EXPECT_EQ(state->bytes_hashed, 1500000u);
    // One reading before the pass, one per chunk, one after it.
    EXPECT_EQ(platform().tick_reads, 2 + 10);
}

TEST_F(Driver, PassStopsAtEndOfFileOrOverride)
{
    struct Case {
        std::size_t file_length;
        const char* override_text;
        std::vector<std::uint32_t> requests;
        std::uint64_t hashed;
    };
    // A measured size does not stop the pass: the 8192-byte file is complete after one read, yet a
    // second one has to find the end. An override does stop it: with #10000 the second request
    // still asks for 16384 bytes, but only 1808 of them are hashed and no third read follows.
    const Case cases[] = {
        {100, nullptr, {8192, 16384}, 100},
        {8192, nullptr, {8192, 16384}, 8192},
        {20000, "#10000", {8192, 16384}, 10000},
        {0, "#100", {8192}, 0},
    };
    for (const Case& c : cases) {
        fake::reset();
        platform().files["F"].bytes = pattern(c.file_length);
        std::vector<std::string> arguments = {"f"};
        if (c.override_text != nullptr) arguments.push_back(c.override_text);
        run(arguments);
        EXPECT_EQ(platform().read_requests, c.requests) << c.file_length;
        EXPECT_EQ(state->bytes_hashed, c.hashed) << c.file_length;
    }
}

TEST_F(Driver, OverrideHashesExactlyThatManyBytes)
{
    platform().files["F"].bytes = pattern(20000);
    // The apostrophe in the override is skipped, so the number reads as 10000, in the same grouped
    // form the program prints.
    std::string out = run({"f", "#10'000"});
    EXPECT_NE(out.find("F 10'000 = $2710 ~ 9.8 KiB\r\nBBF1'C775'38F9'7CEE'B1E0'3126'EDAA'3594\r\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos);
}

TEST_F(Driver, ShortReadsDoNotEndThePass)
{
    platform().files["F"].bytes = pattern(20000);
    // Reads of 100, 1 and 5000 bytes come back although more was asked for. 100 is one 64-byte
    // block plus 36 bytes, so the hash must carry partial blocks from one chunk to the next to
    // reach the right digest.
    platform().read_limits = {100, 1, 5000};
    std::string out = run({"f"});
    EXPECT_EQ(state->bytes_hashed, 20000u);
    EXPECT_NE(out.find("C968'D3E8'81D1'EC95'343A'421F'E3E7'9A1A"), std::string::npos);
}

TEST_F(Driver, ReadErrorEndsThePassWithTheWarning)
{
    platform().files["F"].bytes = pattern(20000);
    // The bytes before the error still count: the digest equals the one from the #10'000 override
    // above, because both hash the same first 10'000 bytes. The warning appears because 20'000
    // were measured.
    platform().read_error_at = 10000;
    std::string out = run({"f"});
    EXPECT_EQ(state->bytes_hashed, 10000u);
    EXPECT_NE(out.find("\r\n\r\nWARNING: File size problem :-D\r\n\r\nF 10'000 = $2710 ~ 9.8 KiB\r\n"
                       "BBF1'C775'38F9'7CEE'B1E0'3126'EDAA'3594\r\n"),
              std::string::npos)
        << out;
}

TEST_F(Driver, ReadClaimingMoreThanAskedIsNotHashed)
{
    platform().files["F"].bytes = pattern(100);
    // A count above the request cannot describe bytes in the buffer; hashing that many would read
    // past what was asked for, so the pass ends with nothing hashed.
    platform().read_claims_more = true;
    run({"f"});
    EXPECT_EQ(state->bytes_hashed, 0u);
}

// Progress lines: the ticks after each chunk decide; at most one line a chunk.
struct ProgressCase {
    const char* what;
    std::size_t file_length;
    std::vector<platform::TickCount> ticks;  // start, one per chunk, end
    std::string lines;                       // printed between the size block and the result
};

TEST_F(Driver, ProgressLines)
{
    const std::size_t mib = 1048576;
    // 2 MiB take 13 chunks: six growing ones, six of 256 KiB and a last one of 8192 bytes. The
    // list holds the start reading, twelve chunks at 0 and then the thirteenth at 60 ticks, which
    // is 3 s.
    std::vector<platform::TickCount> last_chunk_at_60(1 + 12, 0);
    last_chunk_at_60.push_back(60);
    // Seconds are ticks / 18.2 rounded to nearest: 45 give 2.47, shown as 2, and 46 give 2.53,
    // shown as 3. Percentages use the bytes hashed so far: in the last case the third chunk ends
    // at 57'344 of 1'048'576 bytes, so 5 %. When a list runs out, its last reading is repeated,
    // which is why {0, 20000} shows 1099 s on every line.
    const ProgressCase cases[] = {
        {"45 ticks are 2 s: no line, no empty line", 8192 * 3, {0, 10, 45}, ""},
        {"46 ticks are 3 s", 8192 * 3, {0, 46}, "3 s , 33 %\r\n\r\n"},
        // The percentage is truncated: 8192 of 11719 bytes are 69.9 %, of 16385 49.99 %.
        {"just under 70 %", 11719, {0, 46}, "3 s , 69 %\r\n\r\n"},
        {"just under 50 %", 16385, {0, 46}, "3 s , 49 %\r\n\r\n"},
        {"a slow chunk: the lines that fell due follow one per chunk, five at most",
         mib,
         {0, 20000},
         "1099 s , 0 %\r\n1099 s , 2 %\r\n1099 s , 5 %\r\n1099 s , 11 %\r\n1099 s , 24 %\r\n\r\n"},
        {"once every byte is in, whole MiB instead of a percentage", 2 * mib, last_chunk_at_60,
         "3 s , ??? , 2 MiB\r\n\r\n"},
        {"each threshold at most once",
         mib,
         {0, 55, 56, 219, 220, 910, 3640, 16380},
         "3 s , 0 %\r\n12 s , 5 %\r\n50 s , 24 %\r\n200 s , 49 %\r\n900 s , 74 %\r\n\r\n"},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        platform().files["F"].bytes = pattern(c.file_length);
        platform().ticks.assign(c.ticks.begin(), c.ticks.end());
        std::string out = run({"f"});
        // The size block ends with three line ends, six characters, and progress lines start right
        // behind them.
        std::size_t start = out.find("\r\n\r\n\r\n") + 6;
        // The search for the result line starts at the top of the output, so a new case needs a
        // size whose hexadecimal form does not end in F; the size line would match first.
        std::size_t end = out.find("F ");
        EXPECT_EQ(out.substr(start, end - start), c.lines);
    }
}

TEST_F(Driver, TickCountThatRestartsWrapsWithoutCorrection)
{
    platform().files["F"].bytes = pattern(100);
    // 0x10 - 0x180090 is -0x180080, which as an unsigned 64-bit value is 0xFFFFFFFFFFE7FF80. The
    // end reading repeats 0x10, so the final report sees the same elapsed time as the progress
    // line.
    platform().ticks = {0x180090, 0x10};
    std::string out = run({"f"});
    EXPECT_EQ(state->elapsed_ticks, 0xFFFFFFFFFFE7FF80u);
    // The pass's only chunk already saw the wrapped value: the first threshold line.
    EXPECT_NE(out.find("3492524340 s , ??? , 0 MiB\r\n\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Time <===> Performance\r\n3492524340 s <===> 0 KiB/s !!! BUH it's slooooooooow !!!\r\n\r\n"),
              std::string::npos)
        << out;
}

// ---- The final report's time and throughput line.

struct ThroughputCase {
    std::uint64_t bytes;
    std::size_t chunks;  // 8, 16, 32, 64, 128 KiB, then 256 KiB each
    platform::TickCount ticks;
    std::string line;
};

TEST_F(Driver, TimeAndThroughputLine)
{
    // The rate comes from the unrounded time and is then truncated. 91 ticks / 18.2 are exactly 5
    // s, so 102'400 KiB give 20480 KiB/s. At 100 ticks the line still says 5 s, but the rate is
    // 102'400 * 18.2 / 100 = 18636.
    const ThroughputCase cases[] = {
        {1048576, 9, 24, "Less than 1.5 s <===> ??? (File too small, take a bigger one to test)"},
        {1048576, 9, 25, "1 s <===> 745 KiB/s !!! BUH it's slooooooooow !!!"},
        {1048576, 9, 37, "2 s <===> 503 KiB/s !!! BUH it's slooooooooow !!!"},
        {104857600, 405, 91, "5 s <===> 20480 KiB/s !!!"},
        // 1024 KiB/s exactly: no remark; one byte fewer gives 1023.
        {5242880, 25, 91, "5 s <===> 1024 KiB/s !!!"},
        {5242879, 25, 91, "5 s <===> 1023 KiB/s !!! BUH it's slooooooooow !!!"},
        // Whole seconds round to nearest: 100 ticks are 5.49 s, 101 are 5.55 s;
        // the next boundary lies 91 ticks on (191 ticks 10.49 s, 192 10.55 s).
        {104857600, 405, 99, "5 s <===> 18825 KiB/s !!!"},
        {104857600, 405, 100, "5 s <===> 18636 KiB/s !!!"},
        {104857600, 405, 101, "6 s <===> 18452 KiB/s !!!"},
        {104857600, 405, 190, "10 s <===> 9808 KiB/s !!!"},
        {104857600, 405, 191, "10 s <===> 9757 KiB/s !!!"},
        {104857600, 405, 192, "11 s <===> 9706 KiB/s !!!"},
    };
    for (const ThroughputCase& c : cases) {
        SCOPED_TRACE(c.line);
        fake::reset();
        platform().files["F"].bytes = "";
        // The size is virtual, so a 100 MiB case needs no 100 MiB string; the digest is not
        // checked here.
        platform().virtual_size = c.bytes;
        // Every chunk ends at tick 0; only the end reading moves.
        std::deque<platform::TickCount> ticks(1 + c.chunks, 0);
        ticks.push_back(c.ticks);
        platform().ticks = ticks;
        std::string out = run({"f"});
        // Guards the script itself: with a different number of chunks, the moved reading would no
        // longer be the one taken after the pass.
        EXPECT_EQ(platform().tick_reads, static_cast<int>(2 + c.chunks));
        EXPECT_NE(out.find("Time <===> Performance\r\n" + c.line + "\r\n\r\n"), std::string::npos) << out;
        // The 4 counts the two line ends behind the line; nothing may follow them.
        EXPECT_EQ(out.substr(out.size() - c.line.size() - 4), c.line + "\r\n\r\n");
    }
}

// ---- The result file.

class ResultFile : public Driver {
protected:
    void SetUp() override
    {
        // The base version must run first, since its reset would remove the file added below.
        // Tests that call fake::reset() themselves call SetUp() again to get ABC.TXT back.
        Driver::SetUp();
        platform().files["ABC.TXT"].bytes = "abc";
    }

    std::string result_line(const std::vector<std::string>& arguments)
    {
        std::string out = run(arguments);
        std::size_t start = out.find("Writing result");
        // Without a "Writing result" part the whole output is returned, so a failed comparison
        // shows what was printed instead.
        return start == std::string::npos ? out : out.substr(start);
    }

    // at() throws for a missing file and so fails the test, where [] would quietly create an empty
    // one.
    std::string file(const std::string& name) { return platform().files.at(name).bytes; }
};

TEST_F(ResultFile, FreeNameGetsExactlyTheResultText)
{
    EXPECT_EQ(result_line({"abc.txt", "out.txt"}), "Writing result to file: \"OUT.TXT\" ... OK !\r\n\r\n");
    EXPECT_EQ(file("OUT.TXT"), abc_result);
}

TEST_F(ResultFile, TakenNamesAdvance)
{
    platform().files["OUT.TXT"].bytes = "keep me";
    EXPECT_EQ(result_line({"abc.txt", "out.txt"}),
              "Writing result to file: \"OUT.TXT\" ... oops, file \"OUU.TXT\" ... OK !\r\n\r\n");
    EXPECT_EQ(file("OUT.TXT"), "keep me");
    EXPECT_EQ(file("OUU.TXT"), abc_result);
    // The std::string makes this a comparison of characters, not of addresses. The RunState holds
    // the name that was really used.
    EXPECT_EQ(state->output_name.data(), std::string("OUU.TXT"));

    fake::reset();
    SetUp();
    // The last letter before the dot counts up from T to Z, then turns to A and carries into the
    // letter before it, so OUZ is followed by OVA. The message names just the first and the final
    // name, not the ones tried in between.
    for (const char* name : {"OUT.TXT", "OUU.TXT", "OUV.TXT", "OUW.TXT", "OUX.TXT", "OUY.TXT", "OUZ.TXT"}) {
        platform().files[name].bytes = name;
    }
    EXPECT_EQ(result_line({"abc.txt", "out.txt"}),
              "Writing result to file: \"OUT.TXT\" ... oops, file \"OVA.TXT\" ... OK !\r\n\r\n");
    EXPECT_EQ(file("OVA.TXT"), abc_result);
}

TEST_F(ResultFile, SearchGivesUpAfterTwentyNames)
{
    // The twenty names the search tries, in order.
    const std::vector<std::string> taken = {
        "RESULT.TXT", "RESULU.TXT", "RESULV.TXT", "RESULW.TXT", "RESULX.TXT", "RESULY.TXT", "RESULZ.TXT",
        "RESUMA.TXT", "RESUMB.TXT", "RESUMC.TXT", "RESUMD.TXT", "RESUME.TXT", "RESUMF.TXT", "RESUMG.TXT",
        "RESUMH.TXT", "RESUMI.TXT", "RESUMJ.TXT", "RESUMK.TXT", "RESUML.TXT", "RESUMM.TXT",
    };
    for (const std::string& name : taken) platform().files[name].bytes = "taken";
    EXPECT_EQ(result_line({"abc.txt", "result.txt"}),
              "Writing result to file: \"RESULT.TXT\" ... file exists and increment failed !!!\r\n"
              "FAILURE - Result is NOT saved !!!\r\n\r\n");
    // RESUMN would be the twenty-first name; it is free, but the search has already stopped.
    EXPECT_EQ(platform().files.count("RESUMN.TXT"), 0u);
    for (const std::string& t : taken) EXPECT_EQ(file(t), "taken");
}

TEST_F(ResultFile, NameThatCannotAdvance)
{
    // With a single letter before the dot the search finds no next name and gives up at once.
    platform().files["A.TXT"].bytes = "a";
    EXPECT_EQ(result_line({"abc.txt", "a.txt"}),
              "Writing result to file: \"A.TXT\" ... file exists and increment failed !!!\r\n"
              "FAILURE - Result is NOT saved !!!\r\n\r\n");
    EXPECT_EQ(file("A.TXT"), "a");
}

// A file that exists but cannot be read would count as free and be emptied
// by "wb"; the exclusive create finds it taken and the search goes on.
TEST_F(ResultFile, UnreadableExistingFileIsNeverOverwritten)
{
    platform().files["OUT.TXT"] = {"secret", false};
    EXPECT_EQ(result_line({"abc.txt", "out.txt"}),
              "Writing result to file: \"OUT.TXT\" ... oops, file \"OUU.TXT\" ... OK !\r\n\r\n");
    EXPECT_EQ(file("OUT.TXT"), "secret");
    EXPECT_EQ(file("OUU.TXT"), abc_result);
}

TEST_F(ResultFile, NameThatAppearsBeforeTheCreateIsLeftAlone)
{
    // The name is free when the search looks at it and taken when the create is tried, so the
    // failed create must count as a taken name.
    platform().appears_on_create = "OUT.TXT";
    EXPECT_EQ(result_line({"abc.txt", "out.txt"}),
              "Writing result to file: \"OUT.TXT\" ... oops, file \"OUU.TXT\" ... OK !\r\n\r\n");
    EXPECT_EQ(file("OUT.TXT"), "appeared meanwhile");
    EXPECT_EQ(file("OUU.TXT"), abc_result);
}

TEST_F(ResultFile, FailuresToSave)
{
    const std::string failure = "Writing result to file: \"OUT.TXT\" ... FAILURE - Result is NOT saved !!!\r\n\r\n";
    // Pointers to data members let one loop turn on each failure in turn; in
    // platform().*switches[i] the index is applied before the .* operator.
    bool fake::Platform::*switches[] = {&fake::Platform::fail_create, &fake::Platform::fail_write,
                                        &fake::Platform::fail_close};
    // The file the program made and could not write whole is deleted, so the
    // name stays free: the next run saves under it, with no oops part.
    const std::vector<std::string> removed_after[] = {{}, {"OUT.TXT"}, {"OUT.TXT"}};
    for (std::size_t i = 0; i < std::size(switches); ++i) {
        fake::reset();
        SetUp();
        platform().*switches[i] = true;
        EXPECT_EQ(result_line({"abc.txt", "out.txt"}), failure) << i;
        EXPECT_EQ(platform().files.count("OUT.TXT"), 0u) << i;
        EXPECT_EQ(platform().removed, removed_after[i]) << i;
        // The files are kept between the two runs, so the second one shows that the name really is
        // free again.
        platform().*switches[i] = false;
        platform().console.clear();
        EXPECT_EQ(result_line({"abc.txt", "out.txt"}), "Writing result to file: \"OUT.TXT\" ... OK !\r\n\r\n") << i;
        EXPECT_EQ(file("OUT.TXT"), abc_result) << i;
    }
    // With an oops part first: the file that was there stays, the new one goes.
    fake::reset();
    SetUp();
    platform().files["OUT.TXT"].bytes = "x";
    platform().fail_write = true;
    EXPECT_EQ(result_line({"abc.txt", "out.txt"}),
              "Writing result to file: \"OUT.TXT\" ... oops, file \"OUU.TXT\" ... FAILURE - Result is NOT saved !!!\r\n\r\n");
    EXPECT_EQ(file("OUT.TXT"), "x");
    EXPECT_EQ(platform().files.count("OUU.TXT"), 0u);
    EXPECT_EQ(platform().removed, std::vector<std::string>{"OUU.TXT"});
}

TEST_F(ResultFile, SavedFileAndProbedNamesAreNeverDeleted)
{
    platform().files["OUT.TXT"].bytes = "x";
    EXPECT_EQ(result_line({"abc.txt", "out.txt"}), "Writing result to file: \"OUT.TXT\" ... oops, file \"OUU.TXT\" ... OK !\r\n\r\n");
    EXPECT_EQ(file("OUT.TXT"), "x");
    EXPECT_EQ(file("OUU.TXT"), abc_result);
    EXPECT_TRUE(platform().removed.empty());
}

TEST_F(ResultFile, NoFreeFileNumber)
{
    // The table is the process's own: every number taken by a file being
    // written, and given back whatever the test finds.
    struct FullTable {
        FullTable()
        {
            for (unsigned number = 1; number <= 255; ++number) {
                platform::open_file_for_writing(Text("FILL").append(std::to_string(number).c_str()), number);
            }
        }
        // The destructor also runs when the ASSERT below leaves the test early, so later tests
        // find free numbers again.
        ~FullTable()
        {
            for (unsigned number = 1; number <= 255; ++number) platform::close_file(number);
        }
    } full;
    // Valid numbers are 1 to 255, and 0 means that none is free.
    ASSERT_EQ(platform::free_file_number(), 0u);
    // The input of the pass is a stream of its own; only the result needs a number.
    EXPECT_EQ(result_line({"abc.txt", "out.txt"}),
              "Writing result to file: \"OUT.TXT\" ... FAILURE - Result is NOT saved !!!\r\n\r\n");
    // No number means no create, so not even an empty file is left under the name.
    EXPECT_EQ(platform().files.count("OUT.TXT"), 0u);
}

// The end of the process closes every open file number, so its buffered text
// is written, before the side's exit.
TEST(EndProgram, ClosesEveryOpenFileNumberBeforeTheExit)
{
    // A plain TEST has no fixture, so the reset is done here.
    fake::reset();
    platform::open_file_for_writing("A.TXT", 7);
    platform::open_file_for_writing("B.TXT", 255);
    platform::put_text(7, "first");
    platform::put_text(255, "last");
    // The statement runs in a child process and its error output is matched against this pattern.
    // The files stand in the order of their numbers, and 255 is the highest one, so the closing
    // must cover the full range.
    EXPECT_DEATH(platform::end_program(3), "A.TXT holds first\nB.TXT holds last\nexit 3\n");
    // Only the child closed its files; in this process both numbers are still open and would stay
    // taken for later tests.
    platform::close_file(7);
    platform::close_file(255);
}

}  // namespace
