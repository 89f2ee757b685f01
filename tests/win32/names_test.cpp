// Windows file names over the msvcrt stand-in, as windigest.exe meets them under
// Wine: how a name is read (drive, dots and blanks, devices, refused characters),
// then what opening it for reading and creating it do on a small directory tree.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/services.h"
#include "standin/win32/switches.h"
#include "standin/win32/windows_names.h"
#include "temp_dir.h"

namespace {

using standin::Device;
using standin::NameForm;
using Parts = std::vector<std::string>;

// One name and what read_windows_name should make of it. from_root and the fields after it count
// only when form is path; the rows for other forms fill them with placeholders. The last two have
// defaults, so that ordinary names can leave them out.
struct ReadCase {
    std::string name;
    NameForm form;
    bool from_root;
    Parts parts;
    bool ends_in_separator = false;
    Device device = Device::none;
};

TEST(WindowsNameTest, NamesAreReadAsWindowsReadsThem)
{
    const NameForm path = NameForm::path;
    // The less obvious rows: in "SUB\\..\\..\\..\\X" the first ".." cancels SUB and the other two
    // stay, but from the root a ".." has nowhere to go and is dropped. "B:A|B" is refused and not
    // unreachable, so a bad character outweighs a missing drive. Literals such as "A\x01" "B" are
    // split because B is a hex digit and would otherwise be read as part of the escape.
    const std::vector<ReadCase> cases = {
        {"ABC.TXT", path, false, {"ABC.TXT"}},
        // The last part loses every trailing dot and blank, a directory part
        // one trailing dot only.
        {"ABC.TXT.", path, false, {"ABC.TXT"}},
        {"ABC.TXT ", path, false, {"ABC.TXT"}},
        {"ABC.TXT . .", path, false, {"ABC.TXT"}},
        {"NEW...", path, false, {"NEW"}},
        {" ABC", path, false, {" ABC"}},
        {"SUB.\\X", path, false, {"SUB", "X"}},
        {"SUB..\\X", path, false, {"SUB..", "X"}},
        {"SUB \\X", path, false, {"SUB ", "X"}},
        {"SUB. \\X", path, false, {"SUB. ", "X"}},
        {"...\\X", path, false, {"...", "X"}},
        {"SUB\\NEW.", path, false, {"SUB", "NEW"}},
        // A name that ends in a separator keeps its last part as a directory part.
        {"SUB\\", path, false, {"SUB"}, true},
        {"SUB.\\", path, false, {"SUB"}, true},
        {"ABC.TXT. \\", path, false, {"ABC.TXT. "}, true},
        // Nothing left of the last part: the directory itself.
        {"...", path, false, {}},
        {"SUB\\. .", path, false, {"SUB"}},
        {".", path, false, {}},
        // Separators, "." and "..": by the name, not by the disk.
        {"SUB/X", path, false, {"SUB", "X"}},
        {"SUB\\\\X", path, false, {"SUB", "X"}},
        {".\\SUB\\..\\ABC.TXT", path, false, {"ABC.TXT"}},
        {"NOSUCH\\..\\ABC.TXT", path, false, {"ABC.TXT"}},
        {"SUB.\\..\\ABC.TXT", path, false, {"ABC.TXT"}},
        {"ABC.TXT\\.", path, false, {"ABC.TXT"}},
        {"..", path, false, {".."}},
        {"..\\X", path, false, {"..", "X"}},
        {"SUB\\..\\..\\..\\X", path, false, {"..", "..", "X"}},
        {"\\..\\X", path, true, {"X"}},
        {"\\TMP\\X", path, true, {"TMP", "X"}},
        // C: is the current drive; the others are not there.
        {"C:ABC.TXT", path, false, {"ABC.TXT"}},
        {"c:sub\\x", path, false, {"sub", "x"}},
        {"C:", path, false, {}},
        {"C:\\", path, true, {}, true},
        {"C:\\TMP", path, true, {"TMP"}},
        {"C:\\\\TMP", path, true, {"TMP"}},
        {"A:B.TXT", NameForm::unreachable, false, {}},
        {"B:\\OUT.TXT", NameForm::unreachable, false, {}},
        {"Z:OUT.TXT", NameForm::unreachable, false, {}},
        {"1:OUT.TXT", NameForm::unreachable, false, {}},
        {"\\\\SERVER\\SHARE\\X", NameForm::unreachable, false, {}},
        {"//SERVER/SHARE/X", NameForm::unreachable, false, {}},
        // Past the drive a colon is an ordinary character, as Wine has it.
        {"AB:C.TXT", path, false, {"AB:C.TXT"}},
        {":X", path, false, {":X"}},
        {"ABC.TXT:", path, false, {"ABC.TXT:"}},
        // Refused wherever they stand; DEL and bytes above 127 are not.
        {"R*.TXT", NameForm::refused, false, {}},
        {"R?.TXT", NameForm::refused, false, {}},
        {"A|B.TXT", NameForm::refused, false, {}},
        {"A<B", NameForm::refused, false, {}},
        {"A>B", NameForm::refused, false, {}},
        {"A\"B", NameForm::refused, false, {}},
        {"A\x01" "B", NameForm::refused, false, {}},
        {"A\x1F" "B", NameForm::refused, false, {}},
        {"A\tB", NameForm::refused, false, {}},
        {"S*B\\OUT.TXT", NameForm::refused, false, {}},
        {"C:\\A|B\\X", NameForm::refused, false, {}},
        {"B:A|B", NameForm::refused, false, {}},
        {"A\x7F" "B", path, false, {"A\x7F" "B"}},
        {"\xE9T\xE9.BIN", path, false, {"\xE9T\xE9.BIN"}},
        {"", NameForm::empty, false, {}},
        {" ", NameForm::empty, false, {}},
        {"   ", NameForm::empty, false, {}},
        // Devices, by the last part as Windows reads it.
        {"NUL", path, false, {"NUL"}, false, Device::null},
        {"NUL. .", path, false, {"NUL"}, false, Device::null},
        {"SUB\\NUL.TXT", path, false, {"SUB", "NUL.TXT"}, false, Device::null},
        {"C:\\NUL", path, true, {"NUL"}, false, Device::null},
        {"CON", path, false, {"CON"}, false, Device::console},
        {"LPT1.TXT", path, false, {"LPT1.TXT"}, false, Device::port},
        {"NUL\\", path, false, {"NUL"}, true},
        {"NUL\\X", path, false, {"NUL", "X"}},
    };
    for (const ReadCase& c : cases) {
        standin::WindowsName name = standin::read_windows_name(c.name);
        EXPECT_EQ(name.form, c.form) << c.name;
        // For a name that is refused, unreachable or empty only the form is checked; nothing is
        // expected of the other fields.
        if (c.form != NameForm::path) continue;
        EXPECT_EQ(name.from_root, c.from_root) << c.name;
        EXPECT_EQ(name.parts, c.parts) << c.name;
        EXPECT_EQ(name.ends_in_separator, c.ends_in_separator) << c.name;
        EXPECT_EQ(name.device, c.device) << c.name;
    }
}

// device_named takes a single part of a name, not a path. Its answer hangs on what stands before
// the first dot or colon, with the blanks at the end of that taken off and case ignored.
TEST(WindowsNameTest, DeviceNamesWhateverFollowsThem)
{
    struct Case {
        const char* part;
        Device device;
    };
    // "NUL  .TXT" comes down to "NUL" and is the device. " NUL" keeps its leading blank and
    // "NUL\t" its tab, so they are ordinary names. COM and LPT need exactly one digit from 1 to 9:
    // "COM", "COM0" and "COM10" are all ordinary, and so is "CONIN" without its dollar sign.
    for (Case c : {Case{"NUL", Device::null}, Case{"nul", Device::null}, Case{"nUl.tXt", Device::null},
                   Case{"NUL.A.B", Device::null}, Case{"NUL .TXT", Device::null}, Case{"NUL  .TXT", Device::null},
                   Case{"NUL..TXT", Device::null}, Case{"NUL:", Device::null}, Case{"NUL:X", Device::null},
                   Case{"CON", Device::console}, Case{"con.txt", Device::console}, Case{"CON:", Device::console},
                   Case{"CONIN$", Device::console}, Case{"CONOUT$", Device::console}, Case{"AUX", Device::port},
                   Case{"PRN", Device::port}, Case{"PRN.TXT", Device::port}, Case{"COM1", Device::port},
                   Case{"COM9", Device::port}, Case{"com9.x", Device::port}, Case{"LPT1", Device::port},
                   Case{"LPT9", Device::port}, Case{"lpt2.txt", Device::port},
                   // Close, but ordinary names.
                   Case{"NULX", Device::none}, Case{"XNUL", Device::none}, Case{"NU", Device::none},
                   Case{"NUL\t", Device::none}, Case{" NUL", Device::none}, Case{".NUL", Device::none},
                   Case{"COM", Device::none}, Case{"COM0", Device::none}, Case{"LPT0", Device::none},
                   Case{"COM10", Device::none}, Case{"LPT10", Device::none}, Case{"COM\xB9", Device::none},
                   Case{"CONIN", Device::none}, Case{"CLOCK$", Device::none}, Case{"", Device::none}}) {
        EXPECT_EQ(standin::device_named(c.part), c.device) << c.part;
    }
}

// What opening for reading and the exclusive create do with a name, in a tree
// of abc.txt ("abc") and Sub/x ("x").
struct DiskCase {
    std::string name;
    // Compared with errno only when the open failed.
    int read_errno;            // 0: opened
    std::string bytes;         // what reading it gives when it opened
    // created means that a stream came back. taken and fails both mean no stream, and differ in
    // the flag that create_new_file sets: taken when something already stands under the name,
    // fails when the name cannot be created at all.
    enum { created, taken, fails } create;
    // Relative to the test directory, in the spelling expected on disk. It is empty when nothing
    // should appear, which also holds for NUL, where the create succeeds without making a file.
    std::string new_file;      // the Linux file that the create made
};

// Every test starts from the same small tree. Its names are in lower or mixed case while the tests
// mostly ask in capitals, so a name is found only if case is ignored.
class NamesOnDiskTest : public testing::Test {
protected:
    void SetUp() override
    {
        standin::reset_switches();
        dir.write("abc.txt", "abc");
        dir.write("Sub/x", "x");
    }

    // Lists directories as well as files, so a directory made by mistake shows up too. Before a
    // case runs the set holds "abc.txt", "Sub" and "Sub/x".
    std::set<std::string> files_now() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            names.insert(std::filesystem::relative(entry.path(), dir.path()).string());
        }
        return names;
    }

    // Reads the whole stream, or gives nullopt and errno when it does not open.
    static std::optional<std::string> read_all(const std::string& name, int& error)
    {
        // A call that succeeds need not touch errno, so it is cleared first and an old value
        // cannot pass for this open's result.
        errno = 0;
        platform::Stream* stream = platform::fopen(name.c_str(), "rb");
        // Saved at once, before any later call can change it.
        error = errno;
        // nullopt keeps "did not open" apart from "opened and empty", which is what NUL gives.
        if (stream == nullptr) return std::nullopt;
        std::string bytes;
        char chunk[64];
        std::uint32_t got = 0;
        while ((got = platform::fread(chunk, 1, sizeof chunk, stream)) != 0) bytes.append(chunk, got);
        platform::fclose(stream);
        return bytes;
    }

    test_support::TempDir dir;
};

TEST_F(NamesOnDiskTest, OpenAndCreateFollowWindowsNames)
{
    // A closing separator asks for a directory. "ABC.TXT\\" therefore cannot be read, yet creating
    // it reports taken because the file is there, while "NEW\\" with nothing there just fails.
    // "ABC.TXT\\." is different: the "." is dropped from the name and the plain file opens. A
    // device still needs its directory, so "SUB\\NUL" opens and "NOSUCH\\NUL" does not.
    const std::vector<DiskCase> cases = {
        {"ABC.TXT", 0, "abc", DiskCase::taken, ""},
        {"abc.txt.", 0, "abc", DiskCase::taken, ""},
        {"ABC.TXT ", 0, "abc", DiskCase::taken, ""},
        {"ABC.TXT . .", 0, "abc", DiskCase::taken, ""},
        {"NEW.TXT.", ENOENT, "", DiskCase::created, "NEW.TXT"},
        {"NEW. . .", ENOENT, "", DiskCase::created, "NEW"},
        {"SUB.\\X", 0, "x", DiskCase::taken, ""},
        {"SUB.\\NEW.TXT ", ENOENT, "", DiskCase::created, "Sub/NEW.TXT"},
        {"SUB..\\X", ENOENT, "", DiskCase::fails, ""},
        {"SUB \\X", ENOENT, "", DiskCase::fails, ""},
        {"NOSUCH\\..\\ABC.TXT", 0, "abc", DiskCase::taken, ""},
        {"ABC.TXT\\.", 0, "abc", DiskCase::taken, ""},
        // Directories and names that only a directory can have.
        {"SUB\\", EACCES, "", DiskCase::taken, ""},
        {"ABC.TXT\\", ENOENT, "", DiskCase::taken, ""},
        {"NEW\\", ENOENT, "", DiskCase::fails, ""},
        {"...", EACCES, "", DiskCase::taken, ""},
        {"C:", EACCES, "", DiskCase::taken, ""},
        // NUL reads as empty and takes the write; nothing appears on disk.
        {"NUL", 0, "", DiskCase::created, ""},
        {"nul.txt", 0, "", DiskCase::created, ""},
        {"NUL:", 0, "", DiskCase::created, ""},
        {"SUB\\NUL", 0, "", DiskCase::created, ""},
        {"C:NUL", 0, "", DiskCase::created, ""},
        {"NOSUCH\\NUL", ENOENT, "", DiskCase::fails, ""},
        {"ABC.TXT\\NUL", ENOENT, "", DiskCase::fails, ""},
        {"NUL\\X", ENOENT, "", DiskCase::fails, ""},
        // The other devices cannot be opened here, and never become files.
        {"CON", EBADF, "", DiskCase::fails, ""},
        {"CON.TXT", EBADF, "", DiskCase::fails, ""},
        {"CONOUT$", EBADF, "", DiskCase::fails, ""},
        {"PRN", ENOENT, "", DiskCase::fails, ""},
        {"AUX", ENOENT, "", DiskCase::fails, ""},
        {"COM1", ENOENT, "", DiskCase::fails, ""},
        {"LPT1.TXT", ENOENT, "", DiskCase::fails, ""},
        {"COM0", ENOENT, "", DiskCase::created, "COM0"},
        // Refused characters.
        {"R*.TXT", EINVAL, "", DiskCase::fails, ""},
        {"A|B.TXT", EINVAL, "", DiskCase::fails, ""},
        {"A\x01" "B", EINVAL, "", DiskCase::fails, ""},
        {"SU?\\X", EINVAL, "", DiskCase::fails, ""},
        {"AB:C", ENOENT, "", DiskCase::created, "AB:C"},
        // Drives.
        {"C:ABC.TXT", 0, "abc", DiskCase::taken, ""},
        {"c:sub\\x", 0, "x", DiskCase::taken, ""},
        {"C:OUT.TXT", ENOENT, "", DiskCase::created, "OUT.TXT"},
        {"A:B.TXT", ENOENT, "", DiskCase::fails, ""},
        {"B:ABC.TXT", ENOENT, "", DiskCase::fails, ""},
        {"\\\\SERVER\\SHARE\\X", ENOENT, "", DiskCase::fails, ""},
        {"", ENOENT, "", DiskCase::fails, ""},
        {" ", ENOENT, "", DiskCase::fails, ""},
    };
    for (const DiskCase& c : cases) {
        // Taken anew for each case, so that the files the create makes can be told from those
        // already there.
        std::set<std::string> before = files_now();
        int error = 0;
        // Reading comes before creating. The other way round, a name such as "NEW.TXT." would find
        // the file just made instead of giving ENOENT.
        std::optional<std::string> bytes = read_all(c.name, error);
        EXPECT_EQ(bytes.has_value(), c.read_errno == 0) << c.name;
        // After an open that worked the saved errno means nothing, so 0 stands in for it.
        EXPECT_EQ(bytes ? 0 : error, c.read_errno) << c.name;
        if (bytes) {
            EXPECT_EQ(*bytes, c.bytes) << c.name;
        }

        bool taken = false;
        platform::Stream* stream = platform::create_new_file(c.name.c_str(), taken);
        EXPECT_EQ(stream != nullptr, c.create == DiskCase::created) << c.name;
        EXPECT_EQ(taken, c.create == DiskCase::taken) << c.name;
        if (stream != nullptr) {
            // NUL is written to as well and must report all six bytes taken, although no file will
            // hold them.
            EXPECT_EQ(platform::fwrite("result", 1, 6, stream), 6u) << c.name;
            EXPECT_EQ(platform::fclose(stream), 0) << c.name;
        }
        std::set<std::string> after = files_now();
        std::set<std::string> made;
        // Whatever is in after but not in before was made by this case. Comparing the whole set
        // catches a wrong spelling, such as "NEW.TXT." with its dot kept, and a second file beside
        // the right one.
        for (const std::string& name : after) {
            if (before.count(name) == 0) made.insert(name);
        }
        EXPECT_EQ(made, c.new_file.empty() ? std::set<std::string>{} : std::set<std::string>{c.new_file})
            << c.name;
        for (const std::string& name : made) {
            EXPECT_EQ(dir.read(name), "result") << c.name;
            // The tree goes back to its first state, so that no case finds a file left by an
            // earlier one.
            std::filesystem::remove(dir.path() / name);
        }
        // Checked after every case, not just those that name these files: a create that reports
        // taken must not have emptied or changed what was there.
        EXPECT_EQ(dir.read("abc.txt"), "abc") << c.name;
        EXPECT_EQ(dir.read("Sub/x"), "x") << c.name;
    }
}

TEST_F(NamesOnDiskTest, NulMeasuresZeroAndReadsNothing)
{
    platform::Stream* stream = platform::fopen("NUL", "rb");
    ASSERT_NE(stream, nullptr);
    // Seeking to the end and asking for the position is how a file's size is measured. NUL has to
    // go through the same steps as a file and come out as 0 bytes.
    platform::fseek(stream, 0, platform::seek_end);
    EXPECT_EQ(platform::ftell(stream), 0);
    platform::fseek(stream, 0, platform::seek_start);
    char bytes[16];
    // Reading gives 0 at once, as at the end of an empty file.
    EXPECT_EQ(platform::fread(bytes, 1, sizeof bytes, stream), 0u);
    EXPECT_EQ(platform::fclose(stream), 0);
}

TEST_F(NamesOnDiskTest, NulWinsOverALinuxFileOfThatName)
{
    // Windows cannot hold such a file, so the device is what the name reaches.
    dir.write("nul", "linux file");
    dir.write("NUL.TXT", "linux file");
    // On a file system that heeds case, "nul" and "NUL.TXT" are two separate files. The three
    // names cover an exact match with each of them and one, "NUL", that matches "nul" only when
    // case is ignored.
    for (const char* name : {"NUL", "nul", "NUL.TXT"}) {
        platform::open_file_for_reading(name, 1);
        EXPECT_EQ(platform::file_error(), 0u) << name;
        platform::close_file(1);
        // No error is expected here although files of these names exist. For an ordinary existing
        // file the same call gives error 4, as ResultNamesAreSearchedAsWindowsSeesThem shows with
        // OUT.TXT.
        platform::open_file_for_writing(name, 1);
        EXPECT_EQ(platform::file_error(), 0u) << name;
        platform::put_text(1, "result");
        platform::close_file(1);
        EXPECT_EQ(platform::file_error(), 0u) << name;
    }
    // The text written above must not have reached either file.
    EXPECT_EQ(dir.read("nul"), "linux file");
    EXPECT_EQ(dir.read("NUL.TXT"), "linux file");
}

TEST_F(NamesOnDiskTest, RootOfDriveCIsTheLinuxRoot)
{
    // The directory's path is absolute and starts with a slash, so "C:" before it makes a name
    // from the root of the drive: "/tmp/d" becomes "C:/tmp/d", and "C:\tmp\d" after the loop.
    std::string windows_path = "C:" + dir.path().string();
    for (char& c : windows_path) {
        if (c == '/') c = '\\';
    }
    int error = 0;
    EXPECT_EQ(read_all(windows_path + "\\ABC.TXT", error), std::optional<std::string>("abc"));
    // Three rules meet in this name: the root of C:, the directory Sub found as SUB, and the
    // trailing dot dropped to reach x.
    EXPECT_EQ(read_all(windows_path + "\\SUB\\X.", error), std::optional<std::string>("x"));
    // The same place with the drive left out, and with another drive.
    EXPECT_EQ(read_all(windows_path.substr(2) + "\\ABC.TXT", error), std::optional<std::string>("abc"));
    // substr(1) keeps the colon and the rest, so only the drive letter changes. The same path
    // under D: must not open, which shows that the letter is looked at and not just skipped.
    EXPECT_EQ(read_all(std::string("D").append(windows_path.substr(1)).append("\\ABC.TXT"), error), std::nullopt);
}

TEST_F(NamesOnDiskTest, ResultNamesAreSearchedAsWindowsSeesThem)
{
    // NUL counts as taken, so the result goes to NUM; a name with a trailing
    // dot is the existing file without it.
    dir.write("out.txt", "keep");
    struct Case {
        const char* name;
        unsigned read_error;
        unsigned write_error;
    };
    // Opening "OUT.TXT." for reading reaches out.txt and gives 0, while for writing the existing
    // file stands in the way and gives 4. Names that cannot be opened at all, whether for a
    // refused character, a drive that is not there or the console, give 2 both ways.
    for (Case c : {Case{"NUL", 0, 0}, Case{"OUT.TXT.", 0, 4}, Case{"OUT.TXT ", 0, 4}, Case{"R*.TXT", 2, 2},
                   Case{"A:B.TXT", 2, 2}, Case{"CON", 2, 2}}) {
        platform::open_file_for_reading(c.name, 1);
        EXPECT_EQ(platform::file_error(), c.read_error) << c.name;
        // Number 1 is used again for writing, so it has to be free by then. It is closed whether
        // or not the open worked.
        platform::close_file(1);
        platform::open_file_for_writing(c.name, 1);
        EXPECT_EQ(platform::file_error(), c.write_error) << c.name;
        platform::close_file(1);
    }
    // The writes refused with error 4 must have left the file as it was, not opened and emptied it
    // first.
    EXPECT_EQ(dir.read("out.txt"), "keep");
}

}  // namespace
