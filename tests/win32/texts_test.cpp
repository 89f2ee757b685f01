// Texts and arguments of the Win32 side: upper case, decimal digits, the
// argument vector with msvcrt's wildcard expansion over the stand-in.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/text_cases.h"
#include "platform/services.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_side.h"
#include "standin/win32/command_line.h"
#include "temp_dir.h"

namespace {

std::string as_string(const Text& text)
{
    return std::string(text.data(), text.length());
}

// The text cases both sides run (common/text_cases.h).
TEST(TextsTest, UpperCaseOfLettersAToZOnly)
{
    text_cases::check_upper_case();
}

TEST(TextsTest, DecimalDigitsOnlyFor32And64BitValues)
{
    text_cases::check_decimal_text();
}

TEST(TextsTest, NoHintUnderTheSize)
{
    EXPECT_FALSE(platform::shows_size_hint());
}

// The vector the start-up hands to the side, from a typed command line.
void start_with(const std::vector<std::string>& typed)
{
    standin::set_command_line(typed);
    int count = 0;
    char** texts = nullptr;
    char** environment = nullptr;
    GetMainArgsStartInfo start_info{0};
    ASSERT_EQ(__getmainargs(&count, &texts, &environment, -1, &start_info), 0);
    win32::keep_argument_vector(count, texts);
}

std::vector<std::string> arguments_seen()
{
    std::vector<std::string> seen;
    for (std::uint32_t i = 1; !platform::argument_text(i).empty(); ++i) seen.push_back(as_string(platform::argument_text(i)));
    return seen;
}

TEST(ArgumentTextTest, IndexPastTheLastArgumentGivesTheEmptyText)
{
    start_with({"windigest", "a.bin", "out.txt", "#100"});
    EXPECT_EQ(as_string(platform::argument_text(1)), "a.bin");
    EXPECT_EQ(as_string(platform::argument_text(3)), "#100");
    EXPECT_TRUE(platform::argument_text(4).empty());
    EXPECT_TRUE(platform::argument_text(255).empty());
    EXPECT_TRUE(platform::argument_text(0xFFFFFFFF).empty());
}

class WildcardTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"b.bin", "A.BIN", "c.Bin", "notes.txt", "sub/x1.dat", "sub/X2.dat", "sub/y.dat"}) {
            dir.write(name, "x");
        }
    }
    test_support::TempDir dir;
};

TEST_F(WildcardTest, PatternsBecomeTheMatchingNamesWithoutRegardToCase)
{
    struct Case {
        std::vector<std::string> typed;
        std::vector<std::string> seen;
    };
    std::vector<Case> cases = {
        {{"w", "*.bin"}, {"A.BIN", "b.bin", "c.Bin"}},
        {{"w", "?.BIN", "out.txt"}, {"A.BIN", "b.bin", "c.Bin", "out.txt"}},
        {{"w", "sub\\x?.dat"}, {"sub\\x1.dat", "sub\\X2.dat"}},
        {{"w", "SUB/*"}, {"SUB/x1.dat", "SUB/X2.dat", "SUB/y.dat"}},
        {{"w", "notes.*"}, {"notes.txt"}},
        // A pattern that matches nothing stays as it is.
        {{"w", "*.zip", "n?ne"}, {"*.zip", "n?ne"}},
        {{"w", "plain.bin"}, {"plain.bin"}},
        // Wildcards in a directory part are not expanded.
        {{"w", "s*/y.dat"}, {"s*/y.dat"}},
        // C: is the current drive; on a drive that is not there nothing matches.
        {{"w", "c:*.bin"}, {"c:A.BIN", "c:b.bin", "c:c.Bin"}},
        {{"w", "C:sub\\y.*"}, {"C:sub\\y.dat"}},
        {{"w", "b:*.bin"}, {"b:*.bin"}},
    };
    for (const Case& c : cases) {
        start_with(c.typed);
        EXPECT_EQ(arguments_seen(), c.seen) << c.typed[1];
    }
}

TEST_F(WildcardTest, FourMatchesReachTheDriverAsFourArguments)
{
    dir.write("d.bin", "x");
    start_with({"w", "*.BIN"});
    EXPECT_EQ(arguments_seen().size(), 4u);
    EXPECT_TRUE(platform::argument_text(5).empty());
}

}  // namespace
