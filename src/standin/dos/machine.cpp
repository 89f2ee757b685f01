// The machine interface of the DOS side (platform/dos/machine.h) on the
// stand-in PC: descriptors, memory seen through selectors, the BIOS tick
// count, the program's heap, the end of the program.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "standin/dos/pc.h"

namespace standin {
namespace {

// After reset, entry 1 is the transfer buffer's and entry 0 is never given out, so 14 entries, 2
// to 15, are left for the program.
constexpr std::size_t descriptor_count = 16;
constexpr std::size_t transfer_descriptor = 1;

Pc the_pc;

// Ends the process, so linear_address needs no error path and its callers may use the address at
// once.
[[noreturn]] void protection_fault(std::uint16_t selector, std::uint32_t offset, std::uint32_t length)
{
    std::fprintf(stderr, "standin: general protection fault: selector %04X, offset %08X, %u bytes\n",
                 selector, offset, length);
    std::abort();
}

// The entry number sits above the low three bits, which must all be set: 0017h is entry 2, 0010h
// is refused. A free entry also gives null.
Descriptor* descriptor_of(std::uint16_t selector)
{
    std::size_t index = selector >> 3;
    if ((selector & 7) != 7 || index >= the_pc.descriptors.size()) return nullptr;
    Descriptor& descriptor = the_pc.descriptors[index];
    return descriptor.used ? &descriptor : nullptr;
}

// The linear address of offset..offset+length-1 through the selector, checked
// as the processor checks it.
std::uint32_t linear_address(std::uint16_t selector, std::uint32_t offset, std::uint32_t length)
{
    Descriptor* descriptor = descriptor_of(selector);
    if (descriptor == nullptr) protection_fault(selector, offset, length);
    // The sum is 64 bits wide so that an offset near FFFFFFFFh cannot wrap round to a small one.
    std::uint64_t last = std::uint64_t{offset} + length;
    // The limit is the last valid offset, not a size: with limit FFFh, 2 bytes at FFEh pass and 3
    // fault. A length of 0 skips this test but not the one on conventional memory.
    if (length != 0 && last - 1 > descriptor->limit) protection_fault(selector, offset, length);
    std::uint64_t linear = std::uint64_t{descriptor->base} + offset;
    if (linear + length > conventional_memory_size) protection_fault(selector, offset, length);
    return static_cast<std::uint32_t>(linear);
}

double seconds_since_local_midnight()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
}

void store_tick_count(std::uint32_t ticks)
{
    std::memcpy(&the_pc.memory[dos::bios_tick_count], &ticks, 4);
}

// The timer interrupt's work, done when the program looks.
void update_tick_count_if_read(std::uint32_t linear, std::uint32_t length)
{
    // Any overlap counts, even a single byte of the four; a read that ends just before the count
    // leaves it alone.
    if (linear >= dos::bios_tick_count + 4 || linear + length <= dos::bios_tick_count) return;
    terminal_show();  // the program is busy between readings: show what it printed
    Switches& switches = the_pc.switches;
    // A negative value means that the count follows the host's clock.
    if (switches.ticks < 0) {
        store_tick_count(ticks_at(seconds_since_local_midnight()));
        return;
    }
    // Stored before the step is added, so the first reading gives the set value: 100 with a step
    // of 5 reads as 100, 105, 110.
    store_tick_count(static_cast<std::uint32_t>(switches.ticks));
    switches.ticks = (switches.ticks + switches.tick_step) % dos::ticks_per_day;
}

OutputKind kind_of_standard_output(int fd)
{
    struct stat status {};
    if (fstat(fd, &status) != 0) return OutputKind::null_device;
    // Asked before the character device test, since a terminal is a character device too and would
    // pass for NUL.
    if (isatty(fd)) return OutputKind::console;
    if (S_ISCHR(status.st_mode)) return OutputKind::null_device;
    return OutputKind::file;
}

// Blocks remember the machine they came from: one that a test's earlier
// machine gave out does not count against a later machine's limit.
struct HeapBlock {
    // The size asked for, without this header, so that free_memory takes off just what
    // allocate_memory added.
    std::uint64_t size;
    std::uint64_t machine;  // also keeps what follows aligned for any type
};

// Kept outside Pc and raised by each reset.
std::uint64_t machine_number = 0;

}  // namespace

Pc& pc()
{
    return the_pc;
}

// About 18.2 ticks a second, rounded down: 3600 seconds give 65543. The seconds must not be
// negative; the remainder keeps the result below ticks_per_day.
std::uint32_t ticks_at(double seconds_since_midnight)
{
    auto ticks = static_cast<std::uint64_t>(seconds_since_midnight * 1193182.0 / 65536.0);
    return static_cast<std::uint32_t>(ticks % dos::ticks_per_day);
}

// Takes effect at the next read_memory that touches the count; the stored bytes stay as they are
// until then. A step of 0 holds the count still.
void freeze_ticks(std::uint32_t ticks, std::uint32_t step)
{
    the_pc.switches.ticks = ticks;
    the_pc.switches.tick_step = step;
}

void reset(const Switches& switches)
{
    // Must come before the table is overwritten below, or the host's descriptors would be lost
    // while open. The standard ones belong to the process and stay open.
    for (OpenFile& file : the_pc.files) {
        if (file.used && !file.standard) close(file.fd);
    }
    the_pc.switches = switches;
    the_pc.memory.clear();
    the_pc.descriptors.assign(descriptor_count, Descriptor{});
    the_pc.dos_blocks.clear();
    // Not marked as the program's, so terminate does not report it as left behind.
    the_pc.descriptors[transfer_descriptor] = Descriptor{true, false, false, transfer_buffer_linear, transfer_buffer_size - 1};
    the_pc.startup = dos::StartupInfo{};
    the_pc.startup.transfer_buffer_segment = transfer_buffer_segment;
    the_pc.startup.transfer_buffer_size = transfer_buffer_size;
    the_pc.startup.transfer_buffer_selector = static_cast<std::uint16_t>(transfer_descriptor * 8 + 7);
    the_pc.startup.loader_break_key_linear = loader_break_key_linear;
    the_pc.command_tail.clear();
    // A single zero byte, so that environment() points at an empty, terminated string.
    the_pc.environment.assign(1, '\0');
    for (int handle = 0; handle < dos_handles; ++handle) the_pc.files[handle] = OpenFile{};
    for (int handle = dos::standard_input; handle <= dos::standard_error; ++handle) {
        // DOS handles 0 to 2 are the host's descriptors of the same number; all but input count as
        // open for writing.
        the_pc.files[handle] = OpenFile{true, handle, true, handle != 0, 0};
    }
    the_pc.disk_transfer_area = 0x80;  // the PSP's, as DOS sets it
    the_pc.searches.clear();
    // Starting at 1 makes a find-next on a zeroed record, whose search number reads as 0, end with
    // no more files.
    the_pc.next_search = 1;
    the_pc.heap_in_use = 0;
    machine_number += 1;
    the_pc.file_reads = 0;
    the_pc.break_key_found = false;
    the_pc.output_fd = 1;
    // A screen mode in the switches makes the output a console even when it is redirected; the
    // screen is then marked for printing at the end instead of being drawn on a terminal.
    the_pc.output = switches.screen_mode >= 0 ? OutputKind::console : kind_of_standard_output(1);
    the_pc.render_on_terminal = the_pc.output == OutputKind::console && isatty(1);
    the_pc.print_screen_at_end = the_pc.output == OutputKind::console && !the_pc.render_on_terminal;
    set_video_mode(static_cast<std::uint8_t>(switches.screen_mode >= 0 ? switches.screen_mode : 3));
    const std::uint8_t loader_handler[7] = {0x2E, 0xC6, 0x06, 0x00, 0x00, 0x01, 0xCF};
    for (std::uint32_t i = 0; i < sizeof loader_handler; ++i) {
        poke(loader_break_key_linear + loader_break_handler_at + i, loader_handler[i]);
    }
    // A real-mode vector holds its offset first, then its segment: here at 8Ch and 8Eh.
    poke_word(0x23 * 4, loader_break_handler_at);
    poke_word(0x23 * 4 + 2, loader_segment);
    store_tick_count(switches.ticks >= 0 ? static_cast<std::uint32_t>(switches.ticks)
                                         : ticks_at(seconds_since_local_midnight()));
}

// Takes a linear address, with no selector check and no refresh of the tick count, unlike
// read_memory.
std::uint8_t peek(std::uint32_t linear)
{
    return the_pc.memory.at(linear);
}

void poke(std::uint32_t linear, std::uint8_t value)
{
    the_pc.memory.at(linear) = value;
}

// Low byte first: 34h, 12h gives 1234h.
std::uint16_t peek_word(std::uint32_t linear)
{
    return static_cast<std::uint16_t>(peek(linear) | (peek(linear + 1) << 8));
}

void poke_word(std::uint32_t linear, std::uint16_t value)
{
    poke(linear, static_cast<std::uint8_t>(value & 0xFF));
    poke(linear + 1, static_cast<std::uint8_t>(value >> 8));
}

}  // namespace standin

namespace dos {

using standin::the_pc;

StartupInfo& startup_info()
{
    return the_pc.startup;
}

// True says only that the interrupt is modelled; whether a DOS call worked is in the carry flag of
// the registers.
bool simulate_interrupt(std::uint8_t interrupt, RealModeRegisters& registers)
{
    switch (interrupt) {
    case 0x21: standin::dos_service(registers); return true;
    case 0x10: standin::video_service(registers); return true;
    default:
        std::fprintf(stderr, "standin: interrupt %02Xh is not modelled\n", interrupt);
        return false;
    }
}

// Gives the lowest free entry, with base 0 and limit 0, so only the byte at linear 0 can be
// reached until they are set. The selector is untouched on failure.
bool allocate_descriptor(std::uint16_t& selector)
{
    if (the_pc.switches.no_free_descriptor) return false;
    for (std::size_t index = 1; index < the_pc.descriptors.size(); ++index) {
        standin::Descriptor& descriptor = the_pc.descriptors[index];
        if (descriptor.used) continue;
        descriptor = standin::Descriptor{true, true, false, 0, 0};
        selector = static_cast<std::uint16_t>(index * 8 + 7);
        return true;
    }
    return false;
}

bool set_segment_limit(std::uint16_t selector, std::uint32_t limit)
{
    standin::Descriptor* descriptor = standin::descriptor_of(selector);
    if (descriptor == nullptr || the_pc.switches.segment_limit_fails) return false;
    // Above 1 MiB a limit counts in 4 KiB pages: a host refuses one whose low
    // 12 bits are not all set (DPMI 0.9, function 0008h).
    if (limit > 0xFFFFF && (limit & 0xFFF) != 0xFFF) return false;
    // 100000h is refused and 100FFFh taken. A limit past conventional memory is accepted here, but
    // linear_address still faults on an access beyond it.
    descriptor->limit = limit;
    return true;
}

bool free_descriptor(std::uint16_t selector)
{
    standin::Descriptor* descriptor = standin::descriptor_of(selector);
    // A DOS block's descriptor goes only through free_dos_memory; freed here, it would leave the
    // block in the list, and resize_dos_memory would then write through a null pointer.
    if (descriptor == nullptr || descriptor->dos_block) return false;
    *descriptor = standin::Descriptor{};
    return true;
}

// First fit between the blocks already given out.
bool allocate_dos_memory(std::uint16_t paragraphs, std::uint16_t& segment, std::uint16_t& selector)
{
    // 1000h paragraphs are 64 KiB.
    if (the_pc.switches.no_dos_memory || paragraphs == 0 || paragraphs > 0x1000) return false;
    std::vector<standin::DosBlock>& blocks = the_pc.dos_blocks;
    std::uint32_t start = standin::dos_memory_start / 16;
    std::size_t place = 0;
    // Relies on the list being sorted by segment. With blocks of 10h paragraphs at 2000h and
    // 2020h, a request for 10h fits the gap at 2010h, while 11h goes on past the second block.
    for (; place < blocks.size(); ++place) {
        if (start + paragraphs <= blocks[place].segment) break;
        start = std::uint32_t{blocks[place].segment} + blocks[place].paragraphs;
    }
    if (start + paragraphs > standin::dos_memory_end / 16) return false;
    // Taken only once room is found, so a failure has no descriptor to give back.
    if (!allocate_descriptor(selector)) return false;
    standin::Descriptor& descriptor = *standin::descriptor_of(selector);
    descriptor.base = start * 16;
    descriptor.limit = std::uint32_t{paragraphs} * 16 - 1;
    descriptor.dos_block = true;
    segment = static_cast<std::uint16_t>(start);
    // Inserting at the place found keeps the list sorted, which the search above and
    // resize_dos_memory need.
    blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(place), standin::DosBlock{segment, paragraphs, selector});
    return true;
}

bool free_dos_memory(std::uint16_t selector)
{
    std::vector<standin::DosBlock>& blocks = the_pc.dos_blocks;
    for (auto block = blocks.begin(); block != blocks.end(); ++block) {
        if (block->selector != selector) continue;
        *standin::descriptor_of(selector) = standin::Descriptor{};
        blocks.erase(block);
        return true;
    }
    return false;
}

// Grows or shrinks in place and never moves the block, so segment and base stay valid. On failure
// nothing has changed.
bool resize_dos_memory(std::uint16_t selector, std::uint16_t paragraphs)
{
    std::vector<standin::DosBlock>& blocks = the_pc.dos_blocks;
    for (std::size_t place = 0; place < blocks.size(); ++place) {
        standin::DosBlock& block = blocks[place];
        if (block.selector != selector) continue;
        // The block may reach up to the next one, or to the end of DOS memory if it is last.
        std::uint32_t room = place + 1 < blocks.size() ? blocks[place + 1].segment : standin::dos_memory_end / 16;
        if (paragraphs == 0 || paragraphs > 0x1000 || block.segment + std::uint32_t{paragraphs} > room) return false;
        block.paragraphs = paragraphs;
        standin::descriptor_of(selector)->limit = std::uint32_t{paragraphs} * 16 - 1;
        return true;
    }
    return false;
}

void read_memory(std::uint16_t selector, std::uint32_t offset, void* bytes, std::uint32_t length)
{
    std::uint32_t linear = standin::linear_address(selector, offset, length);
    // Before the copy, so that the caller gets the fresh count.
    standin::update_tick_count_if_read(linear, length);
    if (length != 0) std::memcpy(bytes, &the_pc.memory[linear], length);
}

// Leaves the tick count's refresh out: what is written there lasts only until the next read that
// touches it.
void write_memory(std::uint16_t selector, std::uint32_t offset, const void* bytes, std::uint32_t length)
{
    std::uint32_t linear = standin::linear_address(selector, offset, length);
    if (length != 0) std::memcpy(&the_pc.memory[linear], bytes, length);
}

std::uint32_t read_dword(std::uint16_t selector, std::uint32_t offset)
{
    std::uint32_t value = 0;
    // One read for all four bytes, so a frozen tick count steps once, not once a byte.
    read_memory(selector, offset, &value, 4);
    return value;
}

std::uint8_t command_tail(char (&bytes)[longest_command_tail + 1])
{
    // As the run time reads the PSP: a length byte of 127 comes as 126.
    constexpr std::size_t longest = dos::longest_command_tail;
    // A longer tail is cut; the array's extra place is for the carriage return, which the returned
    // length leaves out.
    std::size_t length = the_pc.command_tail.size() < longest ? the_pc.command_tail.size() : longest;
    std::memcpy(bytes, the_pc.command_tail.data(), length);
    bytes[length] = '\r';  // DOS ends the tail with a carriage return
    return static_cast<std::uint8_t>(length);
}

// Points into the machine's own storage, so it should not be kept across a reset.
const char* environment()
{
    return the_pc.environment.data();
}

void* allocate_memory(std::uint32_t size)
{
    std::int64_t limit = the_pc.switches.memory_limit;
    // A negative limit means none. Headers are not counted: with a limit of 1000 and 900 in use,
    // 100 bytes are given and 101 refused.
    if (limit >= 0 && the_pc.heap_in_use + size > limit) return nullptr;
    auto* block = static_cast<standin::HeapBlock*>(std::malloc(sizeof(standin::HeapBlock) + size));
    if (block == nullptr) return nullptr;
    block->size = size;
    block->machine = standin::machine_number;
    the_pc.heap_in_use += size;
    return block + 1;
}

void free_memory(void* block)
{
    if (block == nullptr) return;
    // The block must come from allocate_memory, since its header is looked for just before it.
    auto* header = static_cast<standin::HeapBlock*>(block) - 1;
    if (header->machine == standin::machine_number) the_pc.heap_in_use -= static_cast<std::int64_t>(header->size);
    std::free(header);
}

void terminate(std::uint8_t return_code)
{
    standin::terminal_finish();
    for (std::size_t index = 0; index < the_pc.descriptors.size(); ++index) {
        // DOS blocks count too, as their descriptors come from allocate_descriptor. This is only
        // reported; the return code stays the program's.
        if (the_pc.descriptors[index].program_owned) {
            std::fprintf(stderr, "standin: the program ended without freeing selector %04zX\n", index * 8 + 7);
        }
    }
    std::fflush(stdout);
    std::exit(return_code);
}

}  // namespace dos
