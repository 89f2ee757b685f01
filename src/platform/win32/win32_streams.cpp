// The stream functions of windigest over msvcrt's, the exclusive create of a
// result file and its delete, and the end of the process.
#include "platform/services.h"
#include "platform/win32/win32_api.h"

namespace platform {

// Stream is never defined: a Stream* is msvcrt's FILE* under another name, and
// only ever turned back into one.
namespace {

crt::FILE* file_of(Stream* stream)
{
    return reinterpret_cast<crt::FILE*>(stream);
}

Stream* stream_of(crt::FILE* file)
{
    return reinterpret_cast<Stream*>(file);
}

}  // namespace

Stream* fopen(const Text& name, const char* mode)
{
    return stream_of(crt::fopen(name.data(), mode));
}

int fseek(Stream* stream, std::int32_t offset, int origin)
{
    return crt::fseek(file_of(stream), offset, origin == seek_end ? crt::seek_end : crt::seek_set);
}

// msvcrt's ftell gives a long: past 2 GiB Windows' refuses, but Wine's gives
// the position modulo 2^32 (4 GiB + 1 byte reads as 1). The descriptor's
// position in 64 bits (_telli64, in every msvcrt.dll) tells which: the
// stream stands within its buffer of the descriptor, far less than 2^31
// away, so the one position of those low 32 bits near the descriptor's is
// the stream's. From 2 GiB on the answer is the failure, -1.
std::int32_t ftell(Stream* stream)
{
    long low = crt::ftell(file_of(stream));
    if (low == -1) return -1;
    std::int64_t descriptor = crt::_telli64(crt::_fileno(file_of(stream)));
    if (descriptor < 0) return -1;
    auto apart = static_cast<std::int32_t>(static_cast<std::uint32_t>(low) - static_cast<std::uint32_t>(descriptor));
    std::int64_t position = descriptor + apart;
    return position < 0 || position > INT32_MAX ? -1 : static_cast<std::int32_t>(position);
}

std::uint32_t fread(void* buffer, std::uint32_t size, std::uint32_t count, Stream* stream)
{
    return static_cast<std::uint32_t>(crt::fread(buffer, size, count, file_of(stream)));
}

std::uint32_t fwrite(const void* buffer, std::uint32_t size, std::uint32_t count, Stream* stream)
{
    return static_cast<std::uint32_t>(crt::fwrite(buffer, size, count, file_of(stream)));
}

int setvbuf(Stream* stream, char* buffer, int mode, std::uint32_t size)
{
    int crt_mode = mode == full_buffering ? crt::io_full_buffering : crt::io_no_buffering;
    return crt::setvbuf(file_of(stream), buffer, crt_mode, size);
}

// The buffer is written out first and that write checked: an msvcrt's fclose
// may report success although writing its buffer failed (Wine's does, on a
// full disk, for a stream of _fdopen).
int fclose(Stream* stream)
{
    int flushed = crt::fflush(file_of(stream));
    int closed = crt::fclose(file_of(stream));
    return flushed != 0 ? flushed : closed;
}

Stream* create_new_file(const Text& name, bool& name_taken)
{
    name_taken = false;
    int fd = crt::_open(name.data(), _O_CREAT | _O_EXCL | _O_BINARY | _O_WRONLY, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        name_taken = errno == EEXIST;
        return nullptr;
    }
    crt::FILE* file = crt::_fdopen(fd, "wb");
    if (file == nullptr) {
        // The file is new and ours: nothing of it may stay behind.
        crt::_close(fd);
        DeleteFileA(name.data());
    }
    return stream_of(file);
}

bool remove_file(const Text& name)
{
    return DeleteFileA(name.data()) != 0;
}

bool saved_whole(const Text&, std::uint32_t)
{
    return true;  // the flush and the close have said all there is
}

void exit_process(int status)
{
    crt::exit(status);
}

}  // namespace platform
