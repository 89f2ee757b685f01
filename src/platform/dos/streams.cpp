// The stream functions of the DOS build over interrupt 21h: binary only, fully
// buffered, every byte through conventional memory. Reads that are at least a
// buffer long skip the stream's buffer and go from conventional memory straight
// to the caller: those longer than the transfer buffer through a larger DOS
// memory block, so a long read costs a few DOS calls rather than one per 16 KiB.
#include "platform/dos/streams.h"

#include "buffer_sizes.h"

#include "platform/dos/break_key.h"
#include "platform/dos/bytes.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/machine.h"
#include "platform/services.h"

namespace platform {

struct Stream {
    Stream* next_open;
    std::uint16_t handle;
    bool writing;
    bool failed;          // a read or write failed; a written stream reports it at close
    bool buffer_settled;  // setvbuf ran or input/output began: the buffer stays
    bool owns_buffer;
    char* buffer;         // nullptr: unbuffered
    std::uint32_t buffer_size;
    // Reading: buffer[start, end) not yet handed out. Writing: buffer[0, end) pending.
    std::uint32_t start;
    std::uint32_t end;
    // DOS's own file position, 32 bits as DOS keeps it.
    std::uint32_t position;
};

}  // namespace platform

namespace dos {
namespace {

using platform::Stream;

constexpr std::uint32_t default_buffer_size = sizes::dos_stream_buffer;

Stream* open_streams = nullptr;

Stream* new_stream(std::uint16_t handle, bool writing)
{
    auto* stream = static_cast<Stream*>(allocate_memory(sizeof(Stream)));
    if (stream == nullptr) {
        dos_close(handle);
        return nullptr;
    }
    *stream = Stream{};
    stream->handle = handle;
    stream->writing = writing;
    stream->next_open = open_streams;
    open_streams = stream;
    return stream;
}

void forget_stream(Stream* stream)
{
    for (Stream** link = &open_streams; *link != nullptr; link = &(*link)->next_open) {
        if (*link == stream) {
            *link = stream->next_open;
            return;
        }
    }
}

// A stream that was given no buffer gets the default one at its first use;
// without memory for it, it works unbuffered.
void settle_buffer(Stream* stream)
{
    if (stream->buffer_settled) return;
    stream->buffer_settled = true;
    stream->buffer = static_cast<char*>(allocate_memory(default_buffer_size));
    stream->owns_buffer = stream->buffer != nullptr;
    stream->buffer_size = stream->buffer != nullptr ? default_buffer_size : 0;
}

// Where a read lands in conventional memory: DOS fills segment:0, the program
// copies out through selector.
struct ReadWindow {
    std::uint16_t segment;
    std::uint16_t selector;
    std::uint32_t size;
};

// The block for long reads (its size and what it must be: buffer_sizes.h).
constexpr std::uint16_t read_block_paragraphs = sizes::dos_read_block / 16;
static_assert(sizes::dos_read_block % 512 == 0 && sizes::dos_read_block < 65536);

enum class BlockState : std::uint8_t { untried, held, refused };
BlockState read_block_state = BlockState::untried;
ReadWindow read_block{};

ReadWindow transfer_window()
{
    const StartupInfo& info = startup_info();
    return ReadWindow{info.transfer_buffer_segment, info.transfer_buffer_selector, transfer_size()};
}

bool crosses_64_kib_line(std::uint16_t segment)
{
    std::uint32_t start = std::uint32_t{segment} * 16;
    return (start >> 16) != ((start + sizes::dos_read_block - 1) >> 16);
}

// A read into memory that crosses a 64 KiB line of physical memory (which
// the disk's DMA cannot) is split by DOS into three disk commands, the one
// across the line a single sector through DOS's own buffer: the block is
// placed so that it crosses none. When DOS gives one that does, it is cut
// back to its part below the line (DPMI 0102h, which keeps that part taken)
// and a second block is asked for: DOS gives the first free memory that
// fits, the line itself where the memory past the first block was free. The
// cut block is then given back, so the program holds one block as before;
// only its place is higher, by less than a block, over a gap left free. Where
// the second block crosses too, the first is made whole again and kept.
bool take_read_block(ReadWindow& block)
{
    std::uint16_t segment = 0;
    std::uint16_t selector = 0;
    if (!allocate_dos_memory(read_block_paragraphs, segment, selector)) return false;
    block = ReadWindow{segment, selector, sizes::dos_read_block};
    if (!crosses_64_kib_line(segment)) return true;

    auto below_line = static_cast<std::uint16_t>(0x1000 - (segment & 0x0FFF));  // paragraphs
    std::uint16_t second_segment = 0;
    std::uint16_t second_selector = 0;
    if (resize_dos_memory(selector, below_line) &&
        allocate_dos_memory(read_block_paragraphs, second_segment, second_selector)) {
        if (!crosses_64_kib_line(second_segment)) {
            free_dos_memory(selector);
            block = ReadWindow{second_segment, second_selector, sizes::dos_read_block};
            return true;
        }
        free_dos_memory(second_selector);
    }
    if (resize_dos_memory(selector, read_block_paragraphs)) return true;
    free_dos_memory(selector);
    return false;
}

// The block is asked for once, at the first long read; without it long reads
// go through the transfer buffer as short ones do.
ReadWindow long_read_window()
{
    if (read_block_state == BlockState::untried) {
        read_block_state = take_read_block(read_block) ? BlockState::held : BlockState::refused;
    }
    return read_block_state == BlockState::held ? read_block : transfer_window();
}

// Reads up to length bytes from DOS into target, a window of conventional
// memory per call. Stops early at the end of the file or at an error (which
// marks the stream).
std::uint32_t read_direct(Stream* stream, char* target, std::uint32_t length)
{
    ReadWindow window = length > transfer_size() ? long_read_window() : transfer_window();
    std::uint32_t got = 0;
    while (got < length) {
        std::uint32_t piece = length - got;
        if (piece > window.size) piece = window.size;
        std::uint32_t done = 0;
        // More than asked would be past the window: no byte of it is trusted.
        if (!dos_read_at(stream->handle, window.segment, piece, done).ok || done > piece) {
            stream->failed = true;
            break;
        }
        read_memory(window.selector, 0, target + got, done);
        stream->position += done;
        got += done;
        if (done < piece) break;  // the end of the file
    }
    return got;
}

// Writes length bytes from source; false when DOS took fewer (a full disk) or failed.
bool write_direct(Stream* stream, const char* source, std::uint32_t length)
{
    std::uint32_t written = write_to_handle(stream->handle, source, length);
    stream->position += written;
    if (written == length) return true;
    stream->failed = true;
    return false;
}

// Pending bytes that cannot be written are dropped: the stream is marked and
// its close reports the loss.
bool flush(Stream* stream)
{
    if (!stream->writing || stream->end == 0) return true;
    std::uint32_t pending = stream->end;
    stream->end = 0;
    return write_direct(stream, stream->buffer, pending);
}

bool multiply(std::uint32_t size, std::uint32_t count, std::uint32_t& total)
{
    std::uint64_t product = std::uint64_t{size} * count;
    if (product > 0xFFFFFFFFu) return false;
    total = static_cast<std::uint32_t>(product);
    return true;
}

}  // namespace

void close_all_streams()
{
    while (open_streams != nullptr) platform::fclose(open_streams);
}

void free_read_block()
{
    if (read_block_state == BlockState::held) free_dos_memory(read_block.selector);
    read_block_state = BlockState::untried;
}

}  // namespace dos

namespace platform {

using dos::DosResult;

// Reading only: a result file comes from create_new_file, so no mode here can
// create or cut a file.
Stream* fopen(const Text& name, const char* mode)
{
    bool read_mode = mode[0] == 'r' && (mode[1] == 0 || (mode[1] == 'b' && mode[2] == 0));
    if (!read_mode) return nullptr;
    std::uint16_t handle = 0;
    DosResult result =
        dos::dos_open(name.data(), static_cast<std::uint32_t>(name.length()), dos::access_read, handle);
    if (!result.ok) return nullptr;
    return dos::new_stream(handle, false);
}

Stream* create_new_file(const Text& name, bool& name_taken)
{
    std::uint16_t handle = 0;
    DosResult result = dos::dos_create_new(name.data(), static_cast<std::uint32_t>(name.length()), handle);
    name_taken = !result.ok && result.error == dos::error_file_exists;
    if (!result.ok) return nullptr;
    return dos::new_stream(handle, true);
}

bool remove_file(const Text& name)
{
    return dos::dos_delete(name.data(), static_cast<std::uint32_t>(name.length())).ok;
}

bool saved_whole(const Text& name, std::uint32_t length)
{
    std::uint16_t handle = 0;
    if (!dos::dos_open(name.data(), static_cast<std::uint32_t>(name.length()), dos::access_read, handle).ok) {
        return false;
    }
    std::uint16_t information = 0;
    std::uint32_t end = 0;
    bool whole = dos::dos_device_information(handle, information).ok &&
                 ((information & dos::device_is_character) != 0 ||
                  (dos::dos_seek(handle, dos::seek_from_end, 0, end).ok && end == length));
    dos::dos_close(handle);
    return whole;
}

int setvbuf(Stream* stream, char* buffer, int mode, std::uint32_t size)
{
    if (stream == nullptr || stream->buffer_settled || mode != full_buffering || size == 0) return -1;
    bool owns = buffer == nullptr;
    if (owns) {
        buffer = static_cast<char*>(dos::allocate_memory(size));
        if (buffer == nullptr) return -1;
    }
    stream->buffer = buffer;
    stream->buffer_size = size;
    stream->owns_buffer = owns;
    stream->buffer_settled = true;
    return 0;
}

std::uint32_t fread(void* buffer, std::uint32_t size, std::uint32_t count, Stream* stream)
{
    std::uint32_t total = 0;
    if (stream == nullptr || stream->writing || !dos::multiply(size, count, total) || total == 0) return 0;
    // Once a read: a run stops within one chunk of the key.
    if (dos::break_key_pressed()) platform::end_program(dos::break_key_return_code);
    dos::settle_buffer(stream);
    auto* target = static_cast<char*>(buffer);

    std::uint32_t got = stream->end - stream->start;
    if (got > total) got = total;
    dos::copy_bytes(target, stream->buffer + stream->start, got);
    stream->start += got;

    std::uint32_t rest = total - got;
    if (rest >= stream->buffer_size) {
        got += dos::read_direct(stream, target + got, rest);
    } else if (rest != 0) {
        stream->start = 0;
        stream->end = dos::read_direct(stream, stream->buffer, stream->buffer_size);
        std::uint32_t taken = stream->end < rest ? stream->end : rest;
        dos::copy_bytes(target + got, stream->buffer, taken);
        stream->start = taken;
        got += taken;
    }
    return got / size;
}

std::uint32_t fwrite(const void* buffer, std::uint32_t size, std::uint32_t count, Stream* stream)
{
    std::uint32_t total = 0;
    if (stream == nullptr || !stream->writing || !dos::multiply(size, count, total) || total == 0) return 0;
    dos::settle_buffer(stream);
    const auto* source = static_cast<const char*>(buffer);

    std::uint32_t accepted = 0;
    while (accepted < total) {
        std::uint32_t rest = total - accepted;
        if (stream->end == 0 && rest >= stream->buffer_size) {
            std::uint32_t before = stream->position;
            bool complete = dos::write_direct(stream, source + accepted, rest);
            accepted += stream->position - before;
            if (!complete) break;
            continue;
        }
        std::uint32_t room = stream->buffer_size - stream->end;
        std::uint32_t taken = rest < room ? rest : room;
        dos::copy_bytes(stream->buffer + stream->end, source + accepted, taken);
        stream->end += taken;
        accepted += taken;
        if (stream->end == stream->buffer_size && !dos::flush(stream)) break;
    }
    return accepted / size;
}

// From the start or the end only, as services.h names them.
int fseek(Stream* stream, std::int32_t offset, int origin)
{
    if (stream == nullptr || (origin != seek_start && origin != seek_end)) return -1;
    if (!dos::flush(stream)) return -1;
    if (!stream->writing) {
        stream->start = 0;
        stream->end = 0;
    }
    std::uint8_t from = origin == seek_start ? dos::seek_from_start : dos::seek_from_end;
    std::uint32_t position = 0;
    if (!dos::dos_seek(stream->handle, from, offset, position).ok) return -1;
    stream->position = position;
    return 0;
}

std::int32_t ftell(Stream* stream)
{
    if (stream == nullptr) return -1;
    // DOS keeps 32 bits: from 2 GiB on the position reads as negative.
    std::uint32_t position = stream->writing ? stream->position + stream->end
                                             : stream->position - (stream->end - stream->start);
    return static_cast<std::int32_t>(position);
}

int fclose(Stream* stream)
{
    if (stream == nullptr) return -1;
    bool written = dos::flush(stream) && !(stream->writing && stream->failed);
    bool closed = dos::dos_close(stream->handle).ok;
    dos::forget_stream(stream);
    if (stream->owns_buffer) dos::free_memory(stream->buffer);
    dos::free_memory(stream);
    return written && closed ? 0 : -1;
}

}  // namespace platform
