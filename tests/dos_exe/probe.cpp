// A test program over the run time alone, run in DOSBox under a real DPMI host.
//   PROBE CHECK ...   checks the run time from the inside, one "ok"/"FAIL" line each
//   PROBE PAINT row   fills the text screen with yellow on blue, cursor at the row's start
//   PROBE DUMP NAME   writes the BIOS video fields and text memory to file NAME
//   PROBE EXIT n      ends with return code n
//   PROBE STDERR NAME makes handle 2 the new file NAME and writes the run
//                     time's error line through it
//   PROBE NOMEM NAME  the same redirection, then operator new of 1 GiB
#include <cstddef>
#include <cstdint>
#include <new>

#include "buffer_sizes.h"
#include "platform/dos/machine.h"
#include "runtime/dos/dpmi.h"
#include "runtime/dos/loader_info.h"
#include "runtime/dos/runtime.h"

extern "C" void* memmove(void* target, const void* source, std::size_t count);
extern "C" void* memset(void* target, int value, std::size_t count);
extern "C" int memcmp(const void* a, const void* b, std::size_t count);
extern "C" int atexit(void (*routine)());

namespace {

using dos::RealModeRegisters;

char tail[128];
std::uint8_t tail_length = 0;
std::uint16_t linear_selector = 0;
bool any_failed = false;

std::uint32_t length_of(const char* text)
{
    std::uint32_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

// DOS write through the transfer buffer; handle 1 unless told otherwise.
void write_bytes(std::uint16_t handle, const void* bytes, std::uint32_t length)
{
    const dos::StartupInfo& info = dos::startup_info();
    const auto* from = static_cast<const char*>(bytes);
    while (length != 0) {
        std::uint32_t piece = length < info.transfer_buffer_size ? length : info.transfer_buffer_size;
        dos::write_memory(info.transfer_buffer_selector, 0, from, piece);
        RealModeRegisters registers{};
        registers.eax = 0x4000;
        registers.ebx = handle;
        registers.ecx = piece;
        registers.ds = info.transfer_buffer_segment;
        if (!dos::simulate_interrupt(0x21, registers) || (registers.flags & dos::carry_flag) != 0) return;
        from += piece;
        length -= piece;
    }
}

void say(const char* text)
{
    write_bytes(1, text, length_of(text));
}

void check(const char* what, bool good)
{
    say(good ? "ok   " : "FAIL ");
    say(what);
    say("\r\n");
    if (!good) any_failed = true;
}

bool tail_has(const char* word)
{
    std::uint32_t n = length_of(word);
    for (std::uint32_t i = 0; i + n <= tail_length; ++i) {
        if (memcmp(tail + i, word, n) == 0) return true;
    }
    return false;
}

// ---- What the checks look at.

char zero_area[8192];  // in .bss: the entry point must have cleared it

struct Constructed {
    int value;
    Constructed() : value(length_of("seven") + 2) {}
};
Constructed constructed;  // a dynamic initialiser: the constructors' table must run

void at_exit_routine()
{
    say("ok   exit routine ran\r\n");
}

std::uint64_t volatile_u64(std::uint64_t value)
{
    volatile std::uint64_t copy = value;
    return copy;
}

bool touch_stack(std::uint32_t bytes)
{
    // A frame of most of the stack, every page written and read back.
    constexpr std::uint32_t room = 900 * 1024;
    volatile char area[room];
    if (bytes > room) bytes = room;
    for (std::uint32_t i = 0; i < bytes; i += 4096) area[i] = static_cast<char>(i >> 12);
    bool same = true;
    for (std::uint32_t i = 0; i < bytes; i += 4096) same = same && area[i] == static_cast<char>(i >> 12);
    return same;
}

bool heap_checks()
{
    // A block larger than one heap region, written whole and read back.
    constexpr std::uint32_t big = 3 * 1024 * 1024 + 123;
    auto* block = static_cast<unsigned char*>(dos::allocate_memory(big));
    if (block == nullptr) return false;
    for (std::uint32_t i = 0; i < big; ++i) block[i] = static_cast<unsigned char>(i % 251);
    bool same = true;
    for (std::uint32_t i = 0; i < big; i += 997) same = same && block[i] == i % 251;
    dos::free_memory(block);
    // Many small blocks, freed every other one, then taken again: none overlap.
    constexpr int count = 400;
    unsigned char* small[count];
    for (int i = 0; i < count; ++i) {
        small[i] = new unsigned char[16 + i];
        memset(small[i], i & 0xFF, 16 + i);
    }
    for (int i = 0; i < count; i += 2) delete[] small[i];
    for (int i = 0; i < count; i += 2) {
        small[i] = new unsigned char[16 + i];
        memset(small[i], i & 0xFF, 16 + i);
    }
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < 16 + i; ++j) same = same && small[i][j] == (i & 0xFF);
        delete[] small[i];
    }
    return same;
}

bool memory_function_checks()
{
    char bytes[64];
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<char>(i);
    memmove(bytes + 3, bytes, 40);  // overlapping, target above
    bool good = bytes[3] == 0 && bytes[42] == 39 && bytes[2] == 2;
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<char>(i);
    memmove(bytes, bytes + 5, 50);  // overlapping, target below
    good = good && bytes[0] == 5 && bytes[49] == 54 && bytes[50] == 50;
    char other[64];
    memset(other, 0x5A, sizeof other);
    good = good && other[0] == 0x5A && other[63] == 0x5A;
    good = good && memcmp("abc", "abd", 3) < 0 && memcmp("abd", "abc", 3) > 0 && memcmp("abc", "abc", 3) == 0;
    return good;
}

bool division_checks()
{
    const std::uint64_t cases[][2] = {
        {0, 1},           {1, 1},         {91, 91},           {0xFFFFFFFFFFFFFFFFull, 1},
        {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull},         {137438953472ull * 91, 5120},
        {12345678901234567ull, 91},       {0x123456789ABCDEFull, 0x100000001ull},
        {0x8000000000000000ull, 3},       {5, 0x8000000000000000ull},
    };
    bool good = true;
    for (const auto& row : cases) {
        std::uint64_t n = volatile_u64(row[0]);
        std::uint64_t d = volatile_u64(row[1]);
        std::uint64_t q = n / d;
        std::uint64_t r = n % d;
        good = good && r < d && q * d + r == n;
        // q * d + r == n also holds modulo 2^64 for a wrong q; q must not overflow either.
        good = good && (q == 0 || d <= n / q);
    }
    return good;
}

bool selector_base_is(std::uint16_t selector, std::uint32_t linear, std::uint32_t size)
{
    std::uint32_t base = 0;
    std::uint32_t limit = 0;
    return runtime::dpmi_segment_base(selector, base) && base == linear && runtime::segment_limit(selector, limit) &&
           limit >= size - 1;
}

// DPMI 0100h's segment and selector name the same place, which DOS memory
// seen from linear 0 shows; 0102h cuts it and makes it whole again in place,
// its selector's limit with it; 0101h takes it back.
bool dos_block_checks()
{
    constexpr std::uint16_t paragraphs = sizes::dos_read_block / 16;
    std::uint16_t segment = 0;
    std::uint16_t selector = 0;
    if (!dos::allocate_dos_memory(paragraphs, segment, selector)) return false;
    std::uint32_t linear = std::uint32_t{segment} * 16;
    bool same_place = selector_base_is(selector, linear, std::uint32_t{paragraphs} * 16) && linear < 0xA0000;
    const char mark[] = "block end";
    dos::write_memory(selector, std::uint32_t{paragraphs} * 16 - sizeof mark, mark, sizeof mark);
    char seen[sizeof mark] = {};
    dos::read_memory(linear_selector, linear + std::uint32_t{paragraphs} * 16 - sizeof mark, seen, sizeof seen);
    for (std::uint32_t i = 0; i < sizeof mark; ++i) same_place = same_place && seen[i] == mark[i];
    std::uint32_t cut_limit = 0;
    std::uint32_t whole_limit = 0;
    bool resized = dos::resize_dos_memory(selector, 0x100) && runtime::segment_limit(selector, cut_limit) &&
                   cut_limit == 0xFFF && dos::resize_dos_memory(selector, paragraphs) &&
                   runtime::segment_limit(selector, whole_limit) &&
                   whole_limit == std::uint32_t{paragraphs} * 16 - 1;
    return dos::free_dos_memory(selector) && same_place && resized;
}

// The moves through a selector, four bytes at a time and the rest one by
// one: every length from 0 to 70 at every alignment of either side, both
// ways through the transfer buffer, with the bytes around them untouched.
bool selector_move_checks()
{
    const std::uint16_t selector = dos::startup_info().transfer_buffer_selector;
    constexpr std::uint32_t longest = 70;
    constexpr std::uint32_t room = longest + 16;
    static std::uint8_t source[room];
    static std::uint8_t target[room];
    static std::uint8_t seen[room];
    for (std::uint32_t i = 0; i < room; ++i) source[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (std::uint32_t length = 0; length <= longest; ++length) {
        for (std::uint32_t near = 0; near < 4; ++near) {
            for (std::uint32_t far = 0; far < 4; ++far) {
                // Out: the buffer around the far side is marked first.
                for (std::uint32_t i = 0; i < room; ++i) target[i] = 0xEE;
                dos::write_memory(selector, 0, target, room);
                dos::write_memory(selector, 4 + far, source + near, length);
                dos::read_memory(selector, 0, seen, room);
                for (std::uint32_t i = 0; i < room; ++i) {
                    bool inside = i >= 4 + far && i < 4 + far + length;
                    if (seen[i] != (inside ? source[near + i - 4 - far] : 0xEE)) return false;
                }
                // In: the bytes around the near side stay as they were.
                for (std::uint32_t i = 0; i < room; ++i) target[i] = 0xDD;
                dos::read_memory(selector, 4 + far, target + near, length);
                for (std::uint32_t i = 0; i < room; ++i) {
                    bool inside = i >= near && i < near + length;
                    if (target[i] != (inside ? source[i] : 0xDD)) return false;
                }
            }
        }
    }
    return true;
}

bool ticks_advance()
{
    std::uint32_t first = dos::read_dword(linear_selector, 0x46C);
    // The timer interrupt moves the count about 18 times a second; a generous
    // bound of reads keeps a broken clock from hanging the check.
    for (std::uint32_t reads = 0; reads < 400000000u; ++reads) {
        if (dos::read_dword(linear_selector, 0x46C) != first) return true;
    }
    return false;
}

bool environment_has(const char* entry)
{
    std::uint32_t n = length_of(entry);
    for (const char* at = dos::environment(); *at != 0; at += length_of(at) + 1) {
        if (length_of(at) == n && memcmp(at, entry, n) == 0) return true;
    }
    return false;
}

// The loader's handler of interrupt 23h holds the vector until the start-up
// takes it (which this probe never calls); its note is where the start-up
// looks, in the loader's own information block.
bool loader_holds_break_key()
{
    const runtime::LoaderInfo& loader = runtime::runtime_loader_info;
    std::uint32_t block = std::uint32_t{loader.loader_segment} * 16;
    char magic[16];
    dos::read_memory(linear_selector, block, magic, sizeof magic);
    std::uint8_t note = 1;
    dos::read_memory(linear_selector, dos::startup_info().loader_break_key_linear, &note, 1);
    return loader.loader_segment != 0 && memcmp(magic, "dosdigest loader", 16) == 0 &&
           dos::read_dword(linear_selector, 0x23 * 4) >> 16 == loader.loader_segment &&
           dos::startup_info().loader_break_key_linear == block + LOADER_INFO_BREAK_KEY_AT && note == 0;
}

void run_checks()
{
    const runtime::LoaderInfo& loader = runtime::runtime_loader_info;
    const dos::StartupInfo& info = dos::startup_info();
    std::uint32_t data_selector_limit = 0;
    std::uint16_t data_selector = 0;
    asm("movw %%ds, %0" : "=r"(data_selector));

    check("loader information block copied", memcmp(loader.magic, "dosdigest loader", 16) == 0 && loader.size >= sizeof(runtime::LoaderInfo));
    check("loader settings: stack of 1 MiB or more", loader.minimum_stack >= 1024 * 1024);
    check("loader settings: transfer buffer as the sizes table has it", loader.transfer_size == sizes::transfer_buffer);
    check("loader settings: host HDPMI32.EXE", memcmp(loader.host_file_name, "HDPMI32.EXE", 12) == 0);
    bool zero = true;
    for (char byte : zero_area) zero = zero && byte == 0;
    check(".bss cleared", zero);
    check("static constructors ran", constructed.value == 7);
    check("DS reaches all of memory",
          runtime::segment_limit(data_selector, data_selector_limit) && data_selector_limit == 0xFFFFFFFF);
    const std::uint32_t transfer_linear = std::uint32_t{info.transfer_buffer_segment} << 4;
    check("transfer buffer: as the loader has it", info.transfer_buffer_size == sizes::transfer_buffer);
    check("transfer buffer: its selector starts at its segment",
          selector_base_is(info.transfer_buffer_selector, transfer_linear, info.transfer_buffer_size));
    check("transfer buffer: the loader's selector starts there too",
          selector_base_is(loader.transfer_selector, transfer_linear, info.transfer_buffer_size));
    check("stack: 900 KiB frame written and read", touch_stack(900 * 1024));
    check("heap: large and small blocks, freed and taken again", heap_checks());
    check("memmove, memset, memcmp", memory_function_checks());
    check("moves through a selector: every length and alignment", selector_move_checks());
    check("64-bit division helpers", division_checks());

    RealModeRegisters version{};
    version.eax = 0x3000;
    check("real-mode interrupt: DOS 3 or later",
          dos::simulate_interrupt(0x21, version) && (version.eax & 0xFF) >= 3);
    check("descriptor for conventional memory",
          dos::allocate_descriptor(linear_selector) && dos::set_segment_limit(linear_selector, 0x10FFFF) &&
              selector_base_is(linear_selector, 0, 0x110000));
    check("break key: vector 23h at the loader's handler, the loader's note clear", loader_holds_break_key());
    check("BIOS tick count advances", ticks_advance());
    check("DOS memory block: segment and selector agree, freed", dos_block_checks());
    check("descriptor freed", dos::free_descriptor(linear_selector));
    check("command tail", tail_has("CHECK") && tail_has("tail-words"));
    check("environment", environment_has("PROBEVAR=probe value"));
    check("atexit accepted", atexit(at_exit_routine) == 0);
    say(any_failed ? "some checks failed\r\n" : "all checks passed\r\n");
}

// ---- The screen.

constexpr std::uint32_t text_memory = 0xB8000;

void paint(std::uint8_t row)
{
    if (!dos::allocate_descriptor(linear_selector) || !dos::set_segment_limit(linear_selector, 0x10FFFF)) return;
    std::uint8_t cells[80 * 25 * 2];
    for (std::uint32_t i = 0; i < sizeof cells; i += 2) {
        cells[i] = '.';
        cells[i + 1] = 0x1E;
    }
    dos::write_memory(linear_selector, text_memory, cells, sizeof cells);
    RealModeRegisters cursor{};
    cursor.eax = 0x0200;  // page 0, column 0
    cursor.edx = std::uint32_t{row} << 8;
    dos::simulate_interrupt(0x10, cursor);
    dos::free_descriptor(linear_selector);
}

// A new file by name through the transfer buffer; false when DOS refuses it.
bool create_file(const char* name, std::uint32_t length, std::uint16_t& handle)
{
    const dos::StartupInfo& info = dos::startup_info();
    char zname[64];
    if (length > 63) length = 63;
    for (std::uint32_t i = 0; i < length; ++i) zname[i] = name[i];
    zname[length] = 0;
    dos::write_memory(info.transfer_buffer_selector, 0, zname, length + 1);
    RealModeRegisters create{};
    create.eax = 0x3C00;
    create.ds = info.transfer_buffer_segment;
    if (!dos::simulate_interrupt(0x21, create) || (create.flags & dos::carry_flag) != 0) return false;
    handle = static_cast<std::uint16_t>(create.eax);
    return true;
}

// Handle 2 redirected into a new file (DOS 46h); false when DOS refuses it.
bool error_output_to(const char* name, std::uint32_t length)
{
    std::uint16_t handle = 0;
    if (!create_file(name, length, handle)) return false;
    RealModeRegisters duplicate{};
    duplicate.eax = 0x4600;
    duplicate.ebx = handle;
    duplicate.ecx = 2;
    dos::simulate_interrupt(0x21, duplicate);
    RealModeRegisters close{};
    close.eax = 0x3E00;
    close.ebx = handle;
    dos::simulate_interrupt(0x21, close);
    return true;
}

// The run time's own error output, which must use handle 2 and nothing else.
void error_line_to(const char* name, std::uint32_t length)
{
    if (error_output_to(name, length)) runtime::write_error("the run time's error line\r\n");
}

// operator new of more than the host has: the run time ends the program with
// its line and code, and new never comes back.
void out_of_memory_to(const char* name, std::uint32_t length)
{
    if (!error_output_to(name, length)) return;
    volatile std::uint32_t size = 1024u * 1024 * 1024;
    char* block = new char[size];
    asm volatile("" : : "r"(block) : "memory");
    say("new came back\r\n");
}

// The dump: video mode, columns, rows - 1, cursor column and row (BIOS data
// area), then 80 x 25 character and attribute pairs.
void dump(const char* name, std::uint32_t length)
{
    if (!dos::allocate_descriptor(linear_selector) || !dos::set_segment_limit(linear_selector, 0x10FFFF)) return;
    static std::uint8_t image[5 + 80 * 25 * 2];
    dos::read_memory(linear_selector, 0x449, &image[0], 1);
    dos::read_memory(linear_selector, 0x44A, &image[1], 1);
    dos::read_memory(linear_selector, 0x484, &image[2], 1);
    dos::read_memory(linear_selector, 0x450, &image[3], 2);
    dos::read_memory(linear_selector, text_memory, &image[5], 80 * 25 * 2);
    dos::free_descriptor(linear_selector);

    std::uint16_t handle = 0;
    if (!create_file(name, length, handle)) return;
    write_bytes(handle, image, sizeof image);
    RealModeRegisters close{};
    close.eax = 0x3E00;
    close.ebx = handle;
    dos::simulate_interrupt(0x21, close);
}

}  // namespace

void dos::start_program()
{
    tail_length = dos::command_tail(reinterpret_cast<char(&)[127]>(tail));
    // The first word picks the mode, the second is its argument.
    std::uint32_t at = 0;
    while (at < tail_length && tail[at] == ' ') ++at;
    const char* word = tail + at;
    std::uint32_t word_length = 0;
    while (at + word_length < tail_length && word[word_length] != ' ') ++word_length;
    std::uint32_t next = at + word_length;
    while (next < tail_length && tail[next] == ' ') ++next;
    std::uint32_t argument_length = 0;
    while (next + argument_length < tail_length && tail[next + argument_length] != ' ') ++argument_length;
    const char* argument = tail + next;

    if (word_length == 5 && memcmp(word, "CHECK", 5) == 0) {
        run_checks();
        dos::terminate(any_failed ? 1 : 0);
    }
    std::uint8_t number = 0;
    for (std::uint32_t i = 0; i < argument_length; ++i) {
        number = static_cast<std::uint8_t>(number * 10 + (argument[i] - '0'));
    }
    if (word_length == 5 && memcmp(word, "PAINT", 5) == 0) paint(number);
    if (word_length == 4 && memcmp(word, "DUMP", 4) == 0) dump(argument, argument_length);
    if (word_length == 4 && memcmp(word, "EXIT", 4) == 0) dos::terminate(number);
    if (word_length == 6 && memcmp(word, "STDERR", 6) == 0) error_line_to(argument, argument_length);
    if (word_length == 5 && memcmp(word, "NOMEM", 5) == 0) out_of_memory_to(argument, argument_length);
    dos::terminate(0);
}
