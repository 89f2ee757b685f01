// The stand-in PC: what dosdigest's DOS side expects of DPMI, DOS and the BIOS,
// modelled on Linux. One machine per process (pc()); tests start a fresh one
// with reset() and look into its memory, screen and files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "buffer_sizes.h"
#include "platform/dos/machine.h"
#include "platform/dos/pc_facts.h"
#include "standin/dos/switches.h"

namespace standin {

constexpr std::uint32_t conventional_memory_size = 0x110000;  // 1 MiB and the HMA
constexpr std::uint16_t transfer_buffer_segment = 0x1000;
constexpr std::uint32_t transfer_buffer_linear = 0x10000;
constexpr std::uint32_t transfer_buffer_size = sizes::transfer_buffer;  // the loader's default
// Where DPMI 0100h finds DOS memory for the program: above the transfer
// buffer, below the 640 KiB line.
constexpr std::uint32_t dos_memory_start = 0x20000;
// The program's PSP (256 bytes, just below the transfer buffer); the stand-in
// keeps its command tail apart, so only the program's own use of it is there.
constexpr std::uint16_t program_segment_prefix = 0x0FF0;
constexpr std::uint32_t dos_memory_end = 0xA0000;
// The PC as our loader leaves it to the program: vector 23h at the loader's
// handler, "mov byte [cs:0], 1; iret" at this segment's offset 16, which
// notes the key in its byte at offset 0 (StartupInfo::loader_break_key_linear).
constexpr std::uint16_t loader_segment = 0x0FE0;
constexpr std::uint16_t loader_break_handler_at = 16;
constexpr std::uint32_t loader_break_key_linear = loader_segment * 16u;
constexpr int dos_handles = 20;                  // DOS's FILES=20

// What handle 1 is on the host.
enum class OutputKind { console, file, null_device };

// Conventional memory, linear 0 up: one block of the program's zero-initialised
// data (conventional_memory.cpp). It starts on a page, as on the PC: DOS reads
// copy from the host's page cache into it, and a copy between addresses a few
// bytes apart modulo 4 KiB runs several times slower on x86 (4K aliasing).
// Pages are the host's zero pages until written, so a run pays only for the
// memory it uses.
class ConventionalMemory {
public:
    ConventionalMemory() = default;
    ConventionalMemory(const ConventionalMemory&) = delete;
    ConventionalMemory& operator=(const ConventionalMemory&) = delete;
    ~ConventionalMemory();

    // Every byte 0 again (the first call takes the block, one machine per process).
    void clear();

    static constexpr std::size_t size() { return conventional_memory_size; }
    std::uint8_t* data() { return bytes_; }
    const std::uint8_t* data() const { return bytes_; }
    std::uint8_t* begin() { return bytes_; }
    std::uint8_t* end() { return bytes_ + size(); }
    const std::uint8_t* begin() const { return bytes_; }
    const std::uint8_t* end() const { return bytes_ + size(); }
    std::uint8_t& operator[](std::size_t linear) { return bytes_[linear]; }
    const std::uint8_t& operator[](std::size_t linear) const { return bytes_[linear]; }
    // Checked: std::out_of_range past the end.
    std::uint8_t& at(std::size_t linear);

private:
    std::uint8_t* bytes_ = nullptr;
};

struct Descriptor {
    bool used = false;
    bool program_owned = false;  // allocated by the program (so it must free it)
    bool dos_block = false;      // a DOS memory block's: 0101h frees it, never 0001h
    std::uint32_t base = 0;
    std::uint32_t limit = 0;
};

// A block of DOS memory that DPMI 0100h gave the program.
struct DosBlock {
    std::uint16_t segment;
    std::uint16_t paragraphs;
    std::uint16_t selector;
};

struct OpenFile {
    bool used = false;
    int fd = -1;
    bool standard = false;  // handles 0 to 2: the host's own streams, never closed
    bool writing = false;   // opened or created for writing
    std::uint64_t offset = 0;  // 64 bits: DOS shows the low 32, reads go on past 4 GiB
    bool sequential = false;   // a host pipe or device: read in order, never at an offset
    std::uint16_t device = 0;  // a DOS device opened by name: its IOCTL 4400h word; 0 for a file
};

struct Search {
    std::vector<std::string> names;
    std::vector<std::uint8_t> attributes;
    std::vector<std::uint64_t> sizes;
    std::vector<std::int64_t> modified;  // host time of last change
    std::size_t next = 0;
};

// A character cell of a graphics mode, where int 10h 09h draws.
struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;
};

struct Pc {
    Switches switches;
    ConventionalMemory memory;
    dos::StartupInfo startup{};
    std::vector<Descriptor> descriptors;  // selector = index * 8 + 7 (LDT, ring 3)
    std::vector<DosBlock> dos_blocks;     // by segment, lowest first
    std::string command_tail;             // the PSP's 127 bytes at most; its size is the length byte
    std::string environment;              // "NAME=value\0"..., then "\0"
    OpenFile files[dos_handles];
    std::uint32_t disk_transfer_area = 0;  // linear
    std::map<std::uint32_t, Search> searches;
    std::uint32_t next_search = 1;
    std::int64_t heap_in_use = 0;
    OutputKind output = OutputKind::file;
    int output_fd = 1;  // where handle 1 goes
    std::vector<Cell> graphics_cells;
    std::uint32_t file_reads = 0;  // 3Fh calls on files, for tests that count them
    bool break_key_found = false;  // DOS found the switch's break key (break_key.cpp)
    bool render_on_terminal = false;
    bool print_screen_at_end = false;
};

Pc& pc();

// A fresh machine: memory cleared, BIOS data area set up (video mode 3 unless
// the switches force another), handles 0 to 2 on the host's streams, no
// command line, empty environment.
void reset(const Switches& switches = {});
// The machine for a run of dosdigest: switches from the environment, the
// command line and environment from the host's.
void boot(int argc, char** argv, char** envp);

// The command line as DOS would pass it: the arguments joined, each quoted
// where the side's splitting needs it; from 126 characters on (a full tail)
// the whole line (program name first) also goes through CMDLINE, as shells
// that pass long lines do; a shorter line leaves the environment's CMDLINE,
// if any, alone.
void set_arguments(const std::string& program, const std::vector<std::string>& arguments);
std::string quote_argument(const std::string& argument);
void set_environment(const std::vector<std::string>& entries);  // "NAME=value" each

// Video mode: the BIOS data area's fields for it, a blank screen, the cursor home.
void set_video_mode(std::uint8_t mode);
int screen_columns();
int screen_rows();
bool is_text_mode();
// The cell at (row, column) of the active mode: text memory or the graphics cells.
Cell screen_cell(int row, int column);
std::string screen_row_text(int row);  // its characters, trailing blanks removed
int cursor_row();
int cursor_column();

// The BIOS tick count as the timer interrupt keeps it.
std::uint32_t ticks_at(double seconds_since_midnight);
void freeze_ticks(std::uint32_t ticks, std::uint32_t step = 0);

std::uint8_t peek(std::uint32_t linear);
void poke(std::uint32_t linear, std::uint8_t value);
std::uint16_t peek_word(std::uint32_t linear);
void poke_word(std::uint32_t linear, std::uint16_t value);

// Interrupt services (dos_services.cpp, video.cpp).
void dos_service(dos::RealModeRegisters& registers);
void video_service(dos::RealModeRegisters& registers);
void input_status(dos::RealModeRegisters& registers);  // 0Bh, where DOS finds the break key
void look_for_break_key();  // DOS's look at the start of every call with BREAK=ON
void psp_segment(dos::RealModeRegisters& registers);   // 62h
// Host path for a DOS name: "\" and "/" separate, letters match without regard
// to case. exists tells whether the last component was found.
bool resolve_name(const std::string& dos_name, std::string& host_path, bool& exists);

// The host terminal's view of the screen (terminal.cpp). Changes are marked
// and shown at the program's next DOS call, tick reading or end, so a run of
// BIOS calls (one per character in graphics modes) is drawn once.
void terminal_touched();
void terminal_show();
void terminal_scrolled(int rows);
void terminal_finish();

}  // namespace standin
