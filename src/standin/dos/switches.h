// The stand-in PC's switches for tests: every fault it can stage and the
// screen it can force, in one place. Tests set them directly (reset(switches));
// an end-to-end run sets them through the environment:
//
//   DOSDIGEST_FAULT_NO_SELECTOR=1     DPMI 0000h finds no free descriptor
//   DOSDIGEST_FAULT_SEGMENT_LIMIT=1   DPMI 0008h refuses the limit
//   DOSDIGEST_FAULT_NO_DOS_MEMORY=1   DPMI 0100h has no conventional memory to give
//   DOSDIGEST_FAULT_MEMORY_LIMIT=n    allocate_memory gives at most n bytes in all (0: none)
//   DOSDIGEST_FAULT_READ_ERROR_AT=n   a file read that would cover offset n fails (error 1Eh)
//   DOSDIGEST_FAULT_DISK_FREE=n       files take n more bytes; then writes come back short
//   DOSDIGEST_FAULT_CLOSE=1           closing a file opened for writing reports failure
//   DOSDIGEST_FAULT_RACE=NAME         a file NAME appears just before its create-new (once)
//   DOSDIGEST_FAULT_EMPTY_DRIVE=L     drive L has no disk: every call that names it meets
//                                     a critical error (interrupt 24h)
//   DOSDIGEST_FAULT_PROTECTED_DRIVE=L drive L's disk is write-protected: reads go on,
//                                     creating, writing or deleting meets a critical error
//   DOSDIGEST_SCREEN_MODE=m           handle 1 is the console whatever it is, in video
//                                     mode m (3 colour text, 7 monochrome, 0x12 graphics);
//                                     off a terminal the screen is printed at the end
//   DOSDIGEST_DEVICE_INFO=w           IOCTL 4400h reports w for handle 1
//   DOSDIGEST_SHELL_NO_CMDLINE=1      the shell sets no CMDLINE, as DOSBox's does not:
//                                     a long line is cut to the tail, the environment kept
//   DOSDIGEST_BIOS_NO_COLUMNS=1       the BIOS leaves the columns word (0040:004A) at 0
//   DOSDIGEST_BIOS_NO_ROWS=1          the BIOS leaves the rows byte (0040:0084) at 0, as
//                                     adapters before the EGA do; the screen stays 25 rows
//   DOSDIGEST_BREAK_AFTER_READS=n     the break key is pressed once n file reads (3Fh)
//                                     are done; DOS finds it at its next look (0Bh)
//   DOSDIGEST_BREAK_ON=1              DOS looks for the key at every call, as with
//                                     BREAK=ON (a response file's reads find it)
//   DOSDIGEST_TICKS=n or n+s          the BIOS tick count starts at n and steps by s
//                                     at each reading (s 0 when left out)
//
// Each value is a whole number, decimal or 0x hexadecimal, read as windigest's
// stand-in reads its own (standin/switch_number.h); a flag (=1 above) is on
// when its number is not 0.
#pragma once

#include <cstdint>
#include <string>

namespace standin {

struct Switches {
    bool no_free_descriptor = false;
    bool segment_limit_fails = false;
    bool no_dos_memory = false;
    std::int64_t memory_limit = -1;   // -1: as much as the host has
    std::int64_t read_error_at = -1;  // -1: reads never fail
    std::int64_t disk_free = -1;      // -1: the disk never fills
    bool close_fails = false;
    std::string race_name;            // empty: no race
    char empty_drive = 0;             // a drive letter, upper case; 0: none
    char protected_drive = 0;
    int screen_mode = -1;             // -1: handle 1 is what the host's stdout is
    int device_info = -1;             // -1: from handle 1's kind
    bool shell_sets_no_cmdline = false;
    bool bios_columns_unset = false;  // the columns word reads 0; the mode's width shows
    bool bios_rows_unset = false;     // the rows byte reads 0; the mode's height shows
    std::int64_t ticks = -1;          // -1: the host's local time of day
    std::uint32_t tick_step = 0;
    std::int64_t break_after_reads = -1;  // -1: nobody presses the break key
    bool break_on = false;                // DOS looks at every call, not only at 0Bh
};

// The switches an end-to-end run sets through the environment.
Switches switches_from_environment();

}  // namespace standin
