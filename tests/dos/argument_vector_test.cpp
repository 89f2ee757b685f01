// The argument vector that the DOS start-up builds: splitting and quoting,
// response files, patterns, CMDLINE, and running out of memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc_fixture.h"
#include "platform/dos/argument_vector.h"
#include "platform/services.h"

namespace {

using Arguments = std::vector<std::string>;

class ArgumentVectorTest : public PcTest {
protected:
    Arguments from_tail(const std::string& tail)
    {
        standin::pc().command_tail = tail;
        dos::build_argument_vector();
        return side_arguments();
    }
};

struct SplitCase {
    std::string tail;
    Arguments expected;
};

TEST_F(ArgumentVectorTest, SplitsTheCommandTailAsDosPassesIt)
{
    const SplitCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {" A.BIN B.OUT", {"A.BIN", "B.OUT"}},
        {"\tA.BIN\x0B\x0C" "B.OUT\r", {"A.BIN", "B.OUT"}},
        {" \"my file.bin\" out", {"my file.bin", "out"}},
        {" 'single quoted' x", {"single quoted", "x"}},
        {" \"it's\"", {"it's"}},
        {" 'say \"hi\"'", {"say \"hi\""}},
        {" a\\\"b", {"a\"b"}},
        {" \"a\\\"b c\"", {"a\"b c"}},
        {" \\'x", {"'x"}},
        {" ab\"cd ef\"gh", {"abcd efgh"}},
        {" \"unterminated text", {"unterminated text"}},
        {" C:\\DIR\\FILE.BIN \\", {"C:\\DIR\\FILE.BIN", "\\"}},
        {" \"\" B", {"", "B"}},
        {" A \"\" ''", {"A", "", ""}},
        // An apostrophe opens a quoted part only where an argument begins.
        {" IT'S.TXT", {"IT'S.TXT"}},
        {" ABC.TXT #1'000 OUT2.TXT", {"ABC.TXT", "#1'000", "OUT2.TXT"}},
        {" ab'cd ef'gh", {"ab'cd", "ef'gh"}},
        {" 'a b'c'd e", {"a bc'd", "e"}},
        {" \"a\"'b c'", {"a'b", "c'"}},
        {" x \\'y z'", {"x", "'y", "z'"}},
        // A NUL byte ends the argument's text, inside quotes too; the argument keeps its place.
        {std::string(" ABC.TXT\0JUNK OUT.TXT", 21), {"ABC.TXT", "OUT.TXT"}},
        {std::string(" \"A\0B C\" D", 11), {"A", "D"}},
        {std::string(" \0X Y", 5), {"", "Y"}},
        {std::string(" A\0\0\0", 5), {"A"}},
    };
    for (const SplitCase& split : cases) {
        EXPECT_EQ(from_tail(split.tail), split.expected) << "tail [" << split.tail << "]";
    }
}

TEST_F(ArgumentVectorTest, IndexPastTheLastArgumentGivesTheEmptyText)
{
    from_tail(" A B C");
    EXPECT_EQ(side_arguments(), (Arguments{"A", "B", "C"}));
    EXPECT_TRUE(platform::argument_text(4).empty());
    EXPECT_TRUE(platform::argument_text(1000).empty());
}

struct ResponseCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    const char* tail;
    Arguments expected;
};

TEST_F(ArgumentVectorTest, ReadsResponseFiles)
{
    const ResponseCase cases[] = {
        {"one line", {{"LIST.TXT", "A.BIN B.OUT"}}, " @LIST.TXT", {"A.BIN", "B.OUT"}},
        {"missing file", {}, " @LIST.TXT", {"@LIST.TXT"}},
        {"lines and a final Ctrl-Z", {{"LIST.TXT", "A.BIN\r\nB.OUT\r\n\x1A"}}, " @LIST.TXT", {"A.BIN", "B.OUT"}},
        {"Ctrl-Z inside is a character", {{"LIST.TXT", "A\x1A" "B"}}, " @LIST.TXT", {"A\x1A" "B"}},
        {"among other arguments", {{"LIST.TXT", "A.BIN B.OUT"}}, " X @LIST.TXT Y", {"X", "A.BIN", "B.OUT", "Y"}},
        {"nested", {{"LIST.TXT", "A @MORE.TXT Z"}, {"MORE.TXT", "B C"}}, " @LIST.TXT", {"A", "B", "C", "Z"}},
        {"quoting inside", {{"LIST.TXT", "\"my name.bin\"\n'x y'"}}, " @LIST.TXT", {"my name.bin", "x y"}},
        {"quoted @ is a name", {{"LIST.TXT", "A.BIN"}}, " \"@LIST.TXT\"", {"@LIST.TXT"}},
        {"quoted @ inside a file", {{"LIST.TXT", "'@MORE.TXT'"}, {"MORE.TXT", "B"}}, " @LIST.TXT", {"@MORE.TXT"}},
        {"name without regard to case", {{"list.txt", "A.BIN"}}, " @LIST.TXT", {"A.BIN"}},
        {"the same file twice", {{"LIST.TXT", "A"}}, " @LIST.TXT @LIST.TXT", {"A", "A"}},
        {"empty file", {{"LIST.TXT", ""}}, " X @LIST.TXT", {"X"}},
        {"@ alone", {}, " @", {"@"}},
        {"apostrophes inside names and overrides", {{"LIST.TXT", "IT'S.TXT #1'000 'A B'"}}, " @LIST.TXT",
         {"IT'S.TXT", "#1'000", "A B"}},
        {"a NUL byte ends a name", {{"LIST.TXT", std::string("ABC.TXT\0JUNK OUT.TXT", 20)}}, " @LIST.TXT",
         {"ABC.TXT", "OUT.TXT"}},
        {"NUL bytes after the last name", {{"LIST.TXT", std::string("A.BIN\r\n\0\0\0\0", 11)}}, " @LIST.TXT",
         {"A.BIN", ""}},
    };
    for (const ResponseCase& response : cases) {
        for (const auto& [name, bytes] : response.files) write_file(name, bytes);
        EXPECT_EQ(from_tail(response.tail), response.expected) << response.what;
        for (const auto& [name, bytes] : response.files) std::remove(name.c_str());
    }
}

// A response file that names itself would be read without end; it stops at
// the file already being read and keeps that argument as given.
TEST_F(ArgumentVectorTest, ResponseFileCycleStops)
{
    write_file("LOOP.TXT", "A @LOOP.TXT B");
    EXPECT_EQ(from_tail(" @LOOP.TXT"), (Arguments{"A", "@LOOP.TXT", "B"}));

    write_file("ONE.TXT", "1 @TWO.TXT");
    write_file("TWO.TXT", "2 @one.txt");
    EXPECT_EQ(from_tail(" @ONE.TXT"), (Arguments{"1", "2", "@one.txt"}));

    // Spelt another way, the file is read once more, then the spelling repeats.
    write_file("SELF.TXT", "X @./SELF.TXT");
    EXPECT_EQ(from_tail(" @SELF.TXT"), (Arguments{"X", "X", "@./SELF.TXT"}));
}

// One file named in many spellings would read every spelling again on every
// path through the others: the reads stop at 256 in all, each of which turned
// one argument into the 16 of MANY.TXT.
TEST_F(ArgumentVectorTest, ResponseFilesReadInAllAreBounded)
{
    std::string spellings;
    for (int i = 0; i < 16; ++i) spellings += " @." + std::string(static_cast<std::size_t>(i) + 1, '/') + "MANY.TXT";
    write_file("MANY.TXT", spellings);
    Arguments arguments = from_tail(" @MANY.TXT");
    std::size_t reads_left_over = 0;
    for (const std::string& argument : arguments) reads_left_over += argument[0] == '@';
    EXPECT_FALSE(arguments.empty());
    EXPECT_EQ(arguments.size(), 1u + 256u * 15u);
    EXPECT_GT(reads_left_over, 0u);
}

// Nesting has no limit of its own: a chain of 40 files is read to its end.
TEST_F(ArgumentVectorTest, ResponseFilesNestWithoutADepthLimit)
{
    const int files = 40;
    for (int i = 0; i + 1 < files; ++i) write_file(std::string("F").append(std::to_string(i)), "@F" + std::to_string(i + 1) + " " + std::to_string(i));
    write_file(std::string("F").append(std::to_string(files - 1)), "END");
    Arguments expected = {"END"};
    for (int i = files - 2; i >= 0; --i) expected.push_back(std::to_string(i));
    EXPECT_EQ(from_tail(" @F0"), expected);
}

class PatternTest : public ArgumentVectorTest {
protected:
    void SetUp() override
    {
        ArgumentVectorTest::SetUp();
        for (const char* name : {"A.BIN", "B.BIN", "C.TXT", "README", "SUB/D.BIN", "SUB/DEEP/E.BIN", "SUB/DEEP/F.TXT"}) {
            std::string path = name;
            if (path.find('/') != std::string::npos) make_directory(path.substr(0, path.rfind('/')));
            write_file(path, "x");
        }
        make_directory("EMPTY.BIN");  // a directory: never a match of the last level
    }
};

struct PatternCase {
    const char* tail;
    Arguments expected;
};

TEST_F(PatternTest, ExpandsPatternsSortedByByteValue)
{
    const PatternCase cases[] = {
        {" *.BIN", {"A.BIN", "B.BIN"}},
        {" *.bin", {"A.BIN", "B.BIN"}},
        {" ?.TXT", {"C.TXT"}},
        {" [AC].*", {"A.BIN", "C.TXT"}},
        {" [a-b].BIN", {"A.BIN", "B.BIN"}},
        {" [a-b]*", {"A.BIN", "B.BIN"}},  // both ends of a range without regard to case
        {" [A-b]*", {"A.BIN", "B.BIN"}},
        {" *.*", {"A.BIN", "B.BIN", "C.TXT", "README"}},
        {" README.*", {"README"}},
        {" *.XYZ", {"*.XYZ"}},
        {" \"*.BIN\"", {"*.BIN"}},
        {" '?.TXT' B", {"?.TXT", "B"}},
        {" [.BIN", {"[.BIN"}},
        {" A.BIN", {"A.BIN"}},
        {" a.bin", {"a.bin"}},  // no pattern: the name stays as typed
        {" S*\\*.BIN", {"SUB\\D.BIN"}},
        {" S*", {"S*"}},  // a directory is no match
        {" ...\\*.BIN", {"A.BIN", "B.BIN", "SUB\\D.BIN", "SUB\\DEEP\\E.BIN"}},
        {" .../E.BIN", {"SUB/DEEP/E.BIN"}},
        {" SUB\\...\\*.TXT", {"SUB\\DEEP\\F.TXT"}},
        {" ...\\*.NONE", {"...\\*.NONE"}},
        {" SUB\\...", {"SUB\\..."}},
        // Two "..." levels reach a name in several ways; it still comes once.
        {" ...\\...\\E.BIN", {"SUB\\DEEP\\E.BIN"}},
        {" ...\\...\\*.BIN", {"A.BIN", "B.BIN", "SUB\\D.BIN", "SUB\\DEEP\\E.BIN"}},
        {" C.TXT *.BIN", {"C.TXT", "A.BIN", "B.BIN"}},  // each argument's matches in its place
        // Drives from A: to Z:, either case; the drive stays in each name.
        {" A:*.BIN", {"A:A.BIN", "A:B.BIN"}},
        {" Z:*.BIN", {"Z:A.BIN", "Z:B.BIN"}},
        {" z:SUB\\*.BIN", {"z:SUB\\D.BIN"}},
    };
    for (const PatternCase& pattern : cases) {
        EXPECT_EQ(from_tail(pattern.tail), pattern.expected) << "tail [" << pattern.tail << "]";
    }
}

// DOS searches a directory only while the search's whole name ("C:\", the
// directory, "*.*") fits 127 characters; deeper, the pattern stays as given.
TEST_F(PatternTest, DirectoriesAsLongAsDosTakes)
{
    const std::string fits(116, 'L');  // C:\ + SUB\ + 116 + \*.* = 127
    const std::string too_long(117, 'L');
    for (const std::string& name : {fits, too_long}) {
        make_directory("SUB/" + name);
        write_file("SUB/" + name + "/G.BIN", "x");
    }
    // Longer than a command tail holds: through a response file.
    write_file("LIST.TXT", "SUB\\" + fits + "\\*.BIN SUB\\" + too_long + "\\*.BIN");
    EXPECT_EQ(from_tail(" @LIST.TXT"),
              (Arguments{"SUB\\" + fits + "\\G.BIN", "SUB\\" + too_long + "\\*.BIN"}));
}

TEST_F(PatternTest, SortsByByteValueNotByLetter)
{
    write_file("Z.DAT", "x");
    write_file("a.dat", "x");
    write_file("_.dat", "x");
    EXPECT_EQ(from_tail(" *.DAT"), (Arguments{"Z.DAT", "_.dat", "a.dat"}));
}

TEST_F(PatternTest, PatternsInResponseFilesAreExpanded)
{
    write_file("LIST.TXT", "*.BIN '*.TXT'");
    EXPECT_EQ(from_tail(" @LIST.TXT"), (Arguments{"A.BIN", "B.BIN", "*.TXT"}));
}

TEST_F(PatternTest, RebuildingGivesBackEveryBlock)
{
    write_file("LIST.TXT", "...\\*.BIN @LIST.TXT");
    from_tail(" @LIST.TXT ...\\*.TXT");
    std::int64_t in_use = standin::pc().heap_in_use;
    Arguments arguments = from_tail(" @LIST.TXT ...\\*.TXT");
    EXPECT_EQ(standin::pc().heap_in_use, in_use);
    EXPECT_EQ(arguments.size(), 8u);  // LIST.TXT is one of the *.TXT
}

// A tail of n characters: two names, then one long argument.
std::string tail_of(std::size_t n)
{
    return " A.BIN B.OUT " + std::string(n - 13, 'C');
}

Arguments split_tail_of(std::size_t n)
{
    return {"A.BIN", "B.OUT", std::string(n - 13, 'C')};
}

struct CmdlineCase {
    const char* what;
    std::string tail;  // the PSP's bytes; its size is the length byte (127 at most)
    std::vector<std::string> environment;
    Arguments expected;
};

// CMDLINE stands for the command line only when the tail is full and so may be cut.
TEST_F(ArgumentVectorTest, CmdlineOnlyWhenTheTailIsFull)
{
    std::string line;
    Arguments long_line;
    for (int i = 0; i < 20; ++i) {
        long_line.push_back("ARGUMENT" + std::to_string(i) + ".BIN");
        line += " " + long_line.back();
    }
    ASSERT_GT(line.size(), 127u);
    const std::string stale = "CMDLINE=DOSDIGEST.EXE OTHER.TXT";
    const std::string cut_tail = " A 'B C' " + std::string(117, 'D');  // 126 characters
    ASSERT_EQ(cut_tail.size(), 126u);
    const CmdlineCase cases[] = {
        {"a long line", line.substr(0, 126), {"PATH=C:\\DOS", "CMDLINE=DOSDIGEST.EXE" + line, "TEMP=C:\\TMP"}, long_line},
        {"the length byte 127 that long-line shells leave", line.substr(0, 127),
         {"CMDLINE=DOSDIGEST.EXE" + line}, long_line},
        {"a full tail and a quoted program name", cut_tail,
         {"CMDLINE=\"C:\\MY DIR\\DOSDIGEST.EXE\"" + cut_tail + "E 'F G'"}, {"A", "B C", std::string(117, 'D') + "E", "F G"}},
        {"CMDLINE spaced otherwise before its arguments", cut_tail, {"CMDLINE=DOSDIGEST.EXE\t\t" + cut_tail.substr(1) + "E"},
         {"A", "B C", std::string(117, 'D') + "E"}},
        // A CMDLINE whose arguments do not begin with the tail is another command's.
        {"a full tail beside a parent shell's CMDLINE", tail_of(126), {stale}, split_tail_of(126)},
        {"length byte 127 beside a parent shell's CMDLINE", tail_of(127), {stale}, split_tail_of(126)},
        {"CMDLINE shorter than the tail", cut_tail, {"CMDLINE=DOSDIGEST.EXE" + cut_tail.substr(0, 125)},
         {"A", "B C", std::string(117, 'D')}},
        {"CMDLINE that differs in the tail's last byte", cut_tail,
         {"CMDLINE=DOSDIGEST.EXE" + cut_tail.substr(0, 125) + "X MORE"}, {"A", "B C", std::string(117, 'D')}},
        {"CMDLINE that differs in case", cut_tail, {"CMDLINE=DOSDIGEST.EXE a 'b c' " + std::string(117, 'D') + "E"},
         {"A", "B C", std::string(117, 'D')}},
        // A blank of the tail is a byte like any other to compare.
        {"CMDLINE that differs only where the tail has blanks", cut_tail,
         {"CMDLINE=DOSDIGEST.EXE AX'BXC'X" + std::string(117, 'D') + "E"}, {"A", "B C", std::string(117, 'D')}},
        {"a full tail, no CMDLINE", tail_of(126), {}, split_tail_of(126)},
        {"length byte 127, no CMDLINE: the 126 characters there are", tail_of(127), {}, split_tail_of(126)},
        {"125 characters: whole, whatever CMDLINE holds", tail_of(125), {stale}, split_tail_of(125)},
        {"a short tail beside a parent shell's CMDLINE", " A.TXT", {stale}, {"A.TXT"}},
        {"an empty tail beside a parent shell's CMDLINE", "", {stale}, {}},
        {"other names that end in CMDLINE", line.substr(0, 126), {"CMDLINE2=DOSDIGEST.EXE NOT THIS", "MY_CMDLINE=NOR THIS"},
         Arguments(long_line.begin(), long_line.begin() + 9)},
    };
    for (const CmdlineCase& c : cases) {
        standin::set_environment(c.environment);
        EXPECT_EQ(from_tail(c.tail), c.expected) << c.what;
    }
}

// The stand-in's shell: a line shorter than the tail's room goes there alone,
// beside whatever CMDLINE a parent left; one that fills the tail also goes
// through CMDLINE. The side gets every argument back either way.
TEST_F(ArgumentVectorTest, LinesAroundTheTailsRoomComeBackWhole)
{
    const std::string stale = "CMDLINE=DOSDIGEST.EXE OTHER.TXT";
    for (std::size_t n : {125u, 126u, 127u, 128u}) {
        standin::set_environment({stale});
        Arguments arguments = split_tail_of(n);
        standin::set_arguments("dosdigest", arguments);
        ASSERT_EQ(standin::pc().command_tail.size(), std::min<std::size_t>(n, 126)) << n;
        std::string cmdline = n < 126 ? stale : "CMDLINE=dosdigest" + tail_of(n);
        EXPECT_EQ(standin::pc().environment, cmdline + std::string(2, '\0')) << n;
        dos::build_argument_vector();
        EXPECT_EQ(side_arguments(), arguments) << n;
    }
}

// A shell that knows no CMDLINE cuts a long line to the tail and leaves the
// environment as it is: a parent's CMDLINE there is not this command's.
TEST_F(ArgumentVectorTest, ShellWithoutCmdlineLeavesAStaleOne)
{
    standin::Switches switches;
    switches.shell_sets_no_cmdline = true;
    restart(switches);
    const std::string stale = "CMDLINE=DOSDIGST OTHER.TXT";
    for (std::size_t n : {126u, 127u, 140u}) {
        standin::set_environment({stale});
        standin::set_arguments("DOSDIGST", split_tail_of(n));
        ASSERT_EQ(standin::pc().command_tail, tail_of(n).substr(0, 126)) << n;
        ASSERT_EQ(standin::pc().environment, stale + std::string(2, '\0')) << n;
        dos::build_argument_vector();
        EXPECT_EQ(side_arguments(), split_tail_of(std::min<std::size_t>(n, 126))) << n;
    }
}

// The stand-in's command line from the host's arguments: whatever they hold,
// the side splits them back as given.
TEST_F(ArgumentVectorTest, HostArgumentsComeBackAsGiven)
{
    const Arguments tricky = {
        "plain", "two words", "", "it's", "say \"hi\"", "a\\\"b", "C:\\my dir\\", "trailing\\\\",
        "\\", "'", "\"", "tab\there", "@not-a-file ", "end\\'", "IT'S.TXT", "#1'000", "'lead", "mid\\'x",
        "a' b", "''",
    };
    for (const std::string& argument : tricky) {
        standin::set_arguments("dosdigest", {argument});
        dos::build_argument_vector();
        EXPECT_EQ(side_arguments(), Arguments{argument}) << "[" << argument << "] as ["
                                                          << standin::pc().command_tail << "]";
    }
    Arguments many;
    for (int i = 0; i < 40; ++i) many.push_back(tricky[static_cast<std::size_t>(i) % tricky.size()]);
    standin::set_arguments("/usr/local/bin/dos digest", many);
    dos::build_argument_vector();
    EXPECT_EQ(side_arguments(), many);

    // As typed: an apostrophe inside an argument goes into the tail unquoted.
    standin::set_arguments("dosdigest", {"IT'S.TXT", "#1'000"});
    EXPECT_EQ(standin::pc().command_tail, " IT'S.TXT #1'000");
}

// A response file that is a character device is not read (NUL and CLOCK$
// never end): the argument stays as given, and the device is closed again.
TEST_F(ArgumentVectorTest, DevicesAreNoResponseFiles)
{
    standin::Switches switches;
    switches.memory_limit = 1 << 20;  // a device read to its end would end here, not fill the host
    restart(switches);
    make_directory("SUB");
    for (const char* tail : {" @NUL", " @nul.txt", " @CLOCK$", " @clock$.x", " @SUB\\NUL", " @C:NUL", " @\\NUL"}) {
        EXPECT_EQ(from_tail(std::string(tail)), Arguments{std::string(tail + 1)}) << tail;
        for (int handle = 5; handle < standin::dos_handles; ++handle) {
            EXPECT_FALSE(standin::pc().files[handle].used) << tail << ": handle " << handle << " left open";
        }
    }
    write_file("LIST.TXT", "A.BIN @NUL B.OUT");
    EXPECT_EQ(from_tail(" @LIST.TXT"), (Arguments{"A.BIN", "@NUL", "B.OUT"}));
}

struct MemoryCase {
    const char* what;
    std::int64_t limit;
};

TEST_F(ArgumentVectorTest, RunningOutOfMemoryEndsWithItsMessage)
{
    std::string big;
    for (int i = 0; i < 4000; ++i) big += "NAME" + std::to_string(i) + ".BIN ";
    write_file("BIG.TXT", big);
    const MemoryCase cases[] = {{"no memory at all", 0}, {"runs out in a response file", 16384}};
    for (const MemoryCase& memory : cases) {
        standin::Switches switches;
        switches.memory_limit = memory.limit;
        restart(switches);
        standin::pc().command_tail = " A.BIN @BIG.TXT";
        EXPECT_EXIT(dos::build_argument_vector(), ::testing::ExitedWithCode(1),
                    "^No memory to gather arguments\r\n$")
            << memory.what;
    }
}

}  // namespace
