// The one door from the driver to its platform: console, arguments, texts, the
// input stream, numbered files, the clock and the end of the process.
// A link-time seam: each program links exactly one side (win32 or dos) plus the
// shared numbered-file table; the driver tests link a scripted fake instead.
#pragma once

#include <cstdint>

#include "text/text.h"

namespace platform {

// Ticks of 1/18.2 second; only differences of two readings mean anything.
using TickCount = std::uint64_t;

// ---- Console output. The mode (screen or stream) is chosen at the first call.
void print_text(const Text& text);   // cursor stays behind the text
void print_line(const Text& text);   // the text, then CR LF
void print_empty_line();             // CR LF alone

// ---- Command line. Index 1 is the first argument after the program's name;
// an index past the last argument gives the empty text.
Text argument_text(std::uint32_t index);

// ---- Texts.
Text upper_case(const Text& text);      // a..z to A..Z, every other byte as it is
Text decimal_text(std::uint32_t value);  // digits only: no sign, blank or grouping
Text decimal_text(std::uint64_t value);

// ---- Clock.
// Called once by the driver's start-up, after the banner and before the
// arguments: dosdigest keeps for its clock the selector for conventional memory
// that its program start took (startup.cpp); windigest has nothing to prepare.
void prepare_tick_clock();
void read_ticks(TickCount& out);

// ---- What tells the two programs apart on the console.
// dosdigest prints a hint under every measured size; windigest does not.
bool shows_size_hint();

// ---- Stream functions, with the C library's meaning. The driver uses them on
// its input; the numbered-file table below is built over them.
struct Stream;  // each side defines it
constexpr int seek_start = 0;
constexpr int seek_end = 2;
constexpr int full_buffering = 0;

Stream* fopen(const Text& name, const char* mode);  // nullptr when it cannot open
int fseek(Stream* stream, std::int32_t offset, int origin);
std::int32_t ftell(Stream* stream);  // signed 32-bit position; -1 on failure
std::uint32_t fread(void* buffer, std::uint32_t size, std::uint32_t count, Stream* stream);
std::uint32_t fwrite(const void* buffer, std::uint32_t size, std::uint32_t count, Stream* stream);
// buffer nullptr: the stream allocates its own buffer of that size.
int setvbuf(Stream* stream, char* buffer, int mode, std::uint32_t size);
int fclose(Stream* stream);  // 0 when the buffered bytes were written and the file closed
// Creates a new file for binary writing and never opens an existing one, so a
// result can never overwrite a file. nullptr on failure; name_taken tells
// whether it failed because a file of that name exists.
Stream* create_new_file(const Text& name, bool& name_taken);
// Deletes a file that create_new_file made and the program has closed; false
// when the system refused.
bool remove_file(const Text& name);
// Whether a file that the program wrote and closed holds that many bytes, as
// far as the side must look: dosdigest reads a disk file's length back, since
// DOSBox takes every write on a full disk and loses the bytes at its own
// close, unreported; windigest's platform reports a failed write itself.
bool saved_whole(const Text& name, std::uint32_t length);

// ---- Numbered files (one table for both sides: numbered_files.cpp).
// File numbers are 1 to 255; every operation sets the error register.
enum FileError : unsigned {
    file_ok = 0,
    file_invalid_call = 1,   // number outside 1..255, open when opening, not open otherwise
    file_cannot_open = 2,
    file_write_failed = 3,   // short write, or the buffered bytes not written at close;
                             // a file that open_file_for_writing made is deleted then
    file_name_taken = 4,     // open_file_for_writing met an existing file: nothing written
};
unsigned free_file_number();  // lowest free number, 0 when all 255 are open
void open_file_for_reading(const Text& name, unsigned file_number);
void open_file_for_writing(const Text& name, unsigned file_number);  // new files only
void put_text(unsigned file_number, const Text& text);
void close_file(unsigned file_number);
unsigned file_error();

// ---- End of the process (end_program.cpp): closes every open file number,
// then the side's exit.
[[noreturn]] void end_program(int status);
// The side's own end: library exit processing, then the status to the system.
[[noreturn]] void exit_process(int status);

}  // namespace platform
