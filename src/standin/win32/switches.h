// Every switch of the kernel32/msvcrt stand-in in one place: the faults that
// tests inject, the scripted clock and where standard output goes.
// Tests set the fields directly; end-to-end runs set them from the environment,
// which is read once, at the first use of any switch. Each value is a whole
// number, decimal or 0x hexadecimal, read as dosdigest's stand-in reads its own
// (standin/switch_number.h); a flag (=1 below) is on when its number is not 0:
//
//   WINDIGEST_FAULT_READ_AT=<offset>  a read error at that offset of any file read:
//                                     fread delivers the bytes before it, then 0
//   WINDIGEST_FAULT_WRITE_LIMIT=<n>   each file stream takes at most n bytes from
//                                     fwrite, in all (a short write beyond them)
//   WINDIGEST_FAULT_CLOSE=1           fclose loses the buffered bytes and fails
//   WINDIGEST_FAULT_DISK_FULL=1       every write to a file fails (no space)
//   WINDIGEST_FAULT_CLOSE_HIDES_FAILURE=1  fclose reports success even when writing
//                                     its buffer failed (as one msvcrt does)
//   WINDIGEST_FAULT_FDOPEN=1          _fdopen fails (no memory for the stream)
//   WINDIGEST_FAULT_FTELL_WRAPS=1     ftell gives a position past 2 GiB modulo 2^32,
//                                     as Wine's msvcrt does, instead of failing
//   WINDIGEST_FAULT_RACE=<n>          the next n exclusive creates (_open with
//                                     _O_CREAT | _O_EXCL) find that a file of the
//                                     name has just appeared, holding race_text
//   WINDIGEST_FAULT_EMPTY_DRIVE=<L>   drive L has no disk: every open of a name on it
//                                     meets a critical error
//   WINDIGEST_FAULT_PROTECTED_DRIVE=<L> drive L holds a write-protected disk with the
//                                     current directory's files: reads go on, an
//                                     open that writes meets a critical error
//     (a critical error fails the open with EACCES once SetErrorMode asked for
//     it; otherwise the system would ask the user, and the stand-in stops the
//     program with 255)
//   WINDIGEST_FAULT_OUTPUT_FAILS_AFTER=<n>   WriteFile on standard output fails
//                                     once n bytes have gone out
//   WINDIGEST_FAULT_OUTPUT_STALLS_AFTER=<n>  ... reports success with 0 bytes
//   WINDIGEST_OUTPUT_CALL_LIMIT=<n>   one WriteFile on standard output takes at most n
//   WINDIGEST_CLOCK_NO_PERFORMANCE_COUNTER=1  QueryPerformanceFrequency fails
//   WINDIGEST_CLOCK_FREQUENCY=<n>     counts per second of the performance counter
//   WINDIGEST_CLOCK_COUNTS=<a>,<b>,.. the readings of the clock in order (the
//                                     counter, or GetTickCount's milliseconds); the
//                                     last one repeats once the list is used up
//   WINDIGEST_CLOCK_STEP=<n>          readings 0, n, 2n, ... (when no list is given)
//   WINDIGEST_NO_CONSOLE=1            no console even when standard output is a terminal
//   WINDIGEST_CONSOLE_BUFFER_ROWS=<n> rows of the console made from the terminal
//                                     (at least the terminal's; 300 when not given)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// What a file that appears in a race holds.
inline constexpr char race_text[] = "made by another program\r\n";

struct Win32Switches {
    // Files.
    std::int64_t read_error_at = -1;   // -1: reads never fail
    std::int64_t file_write_limit = -1;  // -1: no limit
    bool close_fails = false;
    bool disk_full = false;
    bool close_hides_failure = false;
    bool fdopen_fails = false;
    bool ftell_wraps = false;
    unsigned races = 0;
    char empty_drive = 0;  // a drive letter, upper case; 0: none
    char protected_drive = 0;

    // Standard output (WriteFile).
    std::int64_t output_fails_after = -1;
    std::int64_t output_stalls_after = -1;
    std::int64_t output_call_limit = -1;
    std::string* output_capture = nullptr;  // set: standard output goes here, not to fd 1
    std::int64_t output_bytes = 0;           // bytes WriteFile has taken so far

    // Console: made from the terminal when standard output is one.
    bool console_from_terminal = true;
    std::int64_t console_buffer_rows = 300;

    // Clock.
    bool no_performance_counter = false;
    std::int64_t clock_frequency = 10'000'000;
    std::vector<std::int64_t> clock_counts;  // empty: the real clock (or the step)
    std::size_t next_clock_count = 0;
    std::int64_t clock_step = 0;  // 0: the real clock
    std::int64_t clock_readings = 0;
};

Win32Switches& switches();

// The switches as the environment sets them now (switches() reads them once).
Win32Switches switches_from_environment();

// Back to no faults, the real clock and standard output on fd 1 (tests call it
// between cases; the environment is not read again).
void reset_switches();

}  // namespace standin
