// One table of numbered-file cases that both sides run (tests/win32
// files_test.cpp over the msvcrt stand-in, tests/dos streams_test.cpp over the
// stand-in PC): the error register after every call, and the files left.
// Each side stages the faults its own way; files live in the current
// directory, which both sides' fixtures make a fresh one.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "platform/services.h"

namespace numbered_file_cases {

// What the side's platform does wrong from the start of a case.
struct Faults {
    bool disk_full = false;     // no write to a file reaches the disk
    bool close_fails = false;   // closing a file opened for writing fails
    const char* race = nullptr;  // a file of this name appears just before its create
};

struct Step {
    enum Kind { open_reading, open_writing, put, close, free_number };
    Kind kind;
    std::string name_or_text;  // open_*: the name; put: the text
    unsigned number;           // free_number: the number it must give
    unsigned error;            // the error register after the call
};

inline Step open_reading(const std::string& name, unsigned number, unsigned error)
{
    return Step{Step::open_reading, name, number, error};
}
inline Step open_writing(const std::string& name, unsigned number, unsigned error)
{
    return Step{Step::open_writing, name, number, error};
}
inline Step put(unsigned number, const std::string& text, unsigned error) { return Step{Step::put, text, number, error}; }
inline Step close(unsigned number, unsigned error) { return Step{Step::close, "", number, error}; }
// A step whose error number the sides may report differently (what a side's
// buffer still held when the disk was full).
constexpr unsigned either_error = ~0u;
inline Step free_number(unsigned number) { return Step{Step::free_number, "", number, 0}; }

struct File {
    std::string name;
    std::string bytes;
    bool made_by_race = false;  // holds what the side's racing program writes, not bytes
};

struct Case {
    const char* name;  // a test name: letters and digits only
    Faults faults;
    std::vector<File> before;
    std::vector<Step> steps;
    std::vector<File> after;
    std::vector<std::string> gone = {};  // names that must not exist afterwards
};

inline void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The set-up of the error-number rows: in.bin exists and number 9 is open on it.
inline Case with_nine_open(const char* name, std::vector<Step> steps)
{
    steps.insert(steps.begin(), open_reading("in.bin", 9, platform::file_ok));
    return Case{name, {}, {{"in.bin", "data"}}, steps, {}};
}

inline const std::vector<Case>& all()
{
    using platform::file_cannot_open;
    using platform::file_invalid_call;
    using platform::file_name_taken;
    using platform::file_ok;
    using platform::file_write_failed;
    Faults full_disk;
    full_disk.disk_full = true;
    Faults failing_close;
    failing_close.close_fails = true;
    Faults racing;
    racing.race = "NEW.TXT";
    static const std::vector<Case> cases = {
        // Numbers 1 to 255 only, free when opening, open otherwise.
        with_nine_open("ReadNumberZero", {open_reading("in.bin", 0, file_invalid_call)}),
        with_nine_open("ReadNumber256", {open_reading("in.bin", 256, file_invalid_call)}),
        with_nine_open("ReadNumberAlreadyOpen", {open_reading("in.bin", 9, file_invalid_call)}),
        with_nine_open("ReadNumber255", {open_reading("in.bin", 255, file_ok)}),
        with_nine_open("ReadMissingFile", {open_reading("missing.bin", 5, file_cannot_open)}),
        with_nine_open("ReadADirectory", {open_reading(".", 5, file_cannot_open)}),
        with_nine_open("WriteNumberZero", {open_writing("new.txt", 0, file_invalid_call)}),
        with_nine_open("WriteNumber256", {open_writing("new.txt", 256, file_invalid_call)}),
        with_nine_open("WriteNumberAlreadyOpen", {open_writing("new.txt", 9, file_invalid_call)}),
        with_nine_open("WriteIntoMissingDirectory", {open_writing("no\\such\\new.txt", 5, file_cannot_open)}),
        with_nine_open("WriteExistingName", {open_writing("in.bin", 5, file_name_taken)}),
        // The empty text is no call at all: whatever the number, no error.
        with_nine_open("PutEmptyTextNumberZero", {put(0, "", file_ok)}),
        with_nine_open("PutEmptyTextNotOpen", {put(5, "", file_ok)}),
        with_nine_open("PutEmptyTextNumber256", {put(256, "", file_ok)}),
        with_nine_open("PutTextNotOpen", {put(5, "x", file_invalid_call)}),
        with_nine_open("PutTextNumberZero", {put(0, "x", file_invalid_call)}),
        with_nine_open("PutTextNumber256", {put(256, "x", file_invalid_call)}),
        with_nine_open("CloseNumberZero", {close(0, file_invalid_call)}),
        with_nine_open("CloseNumber256", {close(256, file_invalid_call)}),
        with_nine_open("CloseNotOpen", {close(5, file_invalid_call)}),
        with_nine_open("CloseOpen", {close(9, file_ok)}),
        with_nine_open("CloseTwice", {close(9, file_ok), close(9, file_invalid_call)}),
        with_nine_open("CloseAfterFailedOpen",
                       {open_reading("missing.bin", 5, file_cannot_open), close(5, file_invalid_call)}),

        // A result file: every text reaches it whole, in order.
        {"ResultTextReachesTheFileWhole", {}, {},
         {open_writing("RESULT.TXT", 3, file_ok), put(3, "NAME 1 = $1 = 1 B\r\n", file_ok), put(3, "", file_ok),
          put(3, "0123'4567\r\n", file_ok), close(3, file_ok), free_number(1)},
         {{"RESULT.TXT", "NAME 1 = $1 = 1 B\r\n0123'4567\r\n"}}},
        {"TwoLinesInANewFile", {}, {},
         {open_writing("RESULT.TXT", 1, file_ok), put(1, "A\r\nB\r\n", file_ok), close(1, file_ok)},
         {{"RESULT.TXT", "A\r\nB\r\n"}}},
        // A file that exists is never opened for writing, so never emptied.
        {"ExistingFileIsNeverEmptiedWhateverTheCaseOfItsName", {}, {{"out.txt", "keep me"}},
         {open_writing("out.txt", 1, file_name_taken), open_writing("OUT.TXT", 1, file_name_taken),
          open_writing("Out.Txt", 1, file_name_taken), free_number(1)},
         {{"out.txt", "keep me"}}},
        // The name looked free, but the file appeared before the create: it is
        // left as the other program made it, and the next name is free for real.
        {"FileThatAppearsBeforeTheCreateIsLeftUntouched", racing, {},
         {open_reading("NEW.TXT", 1, file_cannot_open), open_writing("NEW.TXT", 1, file_name_taken),
          open_writing("NEW.TXT", 1, file_name_taken), open_writing("NEW.TX1", 1, file_ok), close(1, file_ok)},
         {{"NEW.TXT", "", true}, {"NEW.TX1", ""}}},
        // Failures of the disk: a short text waits in the 8 KiB buffer and fails
        // when the close writes it out; a longer one fails at once. Either way
        // the file that was made is deleted at its close.
        {"FullDiskShowsWhenTheBufferIsWrittenOutAtClose", full_disk, {},
         {open_writing("RESULT.TXT", 1, file_ok), put(1, "a short text stays in the 8 KiB buffer", file_ok),
          close(1, file_write_failed), free_number(1)},
         {}, {"RESULT.TXT"}},
        {"FullDiskFailsATextLargerThanTheBufferAtOnce", full_disk, {},
         {open_writing("RESULT.TXT", 1, file_ok), put(1, std::string(9000, 'x'), file_write_failed),
          close(1, either_error)},
         {}, {"RESULT.TXT"}},
        {"FailedCloseIsErrorThreeAndFreesTheNumber", failing_close, {},
         {open_writing("RESULT.TXT", 1, file_ok), put(1, "A RESULT TEXT\r\n", file_ok), close(1, file_write_failed),
          free_number(1)},
         {}, {"RESULT.TXT"}},
    };
    return cases;
}

inline std::string read_file(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs one case in the current directory; race_bytes is what the side's
// racing program leaves in its file. The faults are staged by the caller.
inline void run(const Case& c, const std::string& race_bytes)
{
    for (const File& file : c.before) std::ofstream(file.name, std::ios::binary) << file.bytes;
    for (std::size_t index = 0; index < c.steps.size(); ++index) {
        const Step& step = c.steps[index];
        const Text text(step.name_or_text.data(), step.name_or_text.size());
        SCOPED_TRACE("step " + std::to_string(index + 1) + " of " + c.name);
        switch (step.kind) {
        case Step::open_reading: platform::open_file_for_reading(text, step.number); break;
        case Step::open_writing: platform::open_file_for_writing(text, step.number); break;
        case Step::put: platform::put_text(step.number, text); break;
        case Step::close: platform::close_file(step.number); break;
        case Step::free_number: EXPECT_EQ(platform::free_file_number(), step.number); continue;
        }
        if (step.error != either_error) {
            EXPECT_EQ(platform::file_error(), step.error);
        }
    }
    for (const File& file : c.after) {
        EXPECT_TRUE(std::filesystem::exists(file.name)) << file.name;
        EXPECT_EQ(read_file(file.name), file.made_by_race ? race_bytes : file.bytes) << file.name;
    }
    for (const std::string& name : c.gone) EXPECT_FALSE(std::filesystem::exists(name)) << name;
}

// The test name of a case, for INSTANTIATE_TEST_SUITE_P.
inline std::string name_of(const testing::TestParamInfo<Case>& info) { return info.param.name; }

}  // namespace numbered_file_cases
