// msvcrt's buffered streams over POSIX descriptors, with the Windows traits the
// program meets: Windows names and devices (file_names.h), no opening of
// directories, 32-bit fseek and ftell offsets (reading itself goes on past
// 2 GiB; _telli64 gives a descriptor's position in 64 bits), and the file
// faults of switches.h.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "standin/win32/file_names.h"
#include "standin/win32/msvcrt.h"
#include "standin/win32/switches.h"
#include "text/text.h"

namespace crt {

struct FILE {
    int fd = -1;
    bool can_read = false;
    bool can_write = false;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    bool owns_buffer = false;
    bool unbuffered = false;
    bool buffer_chosen = false;  // setvbuf or the first transfer fixed it
    std::size_t begin = 0;       // read buffer: unread bytes [begin, end)
    std::size_t end = 0;
    std::size_t pending = 0;     // write buffer: bytes not yet written out
    std::uint64_t fd_position = 0;  // where the descriptor stands
    std::uint64_t bytes_taken = 0;  // by fwrite, for the write limit
    bool error = false;
    FILE* next_open = nullptr;
};

}  // namespace crt

namespace {

using crt::FILE;

constexpr std::size_t default_buffer_size = 4096;  // msvcrt's own

FILE* open_streams = nullptr;  // every stream, so that exit can close them

void close_open_streams()
{
    while (open_streams != nullptr) crt::fclose(open_streams);
}

void link_stream(FILE* stream)
{
    // The library's streams are closed after the program's own exit routines.
    static const bool closed_at_exit = std::atexit(close_open_streams) == 0;
    (void)closed_at_exit;
    stream->next_open = open_streams;
    open_streams = stream;
}

void unlink_stream(FILE* stream)
{
    for (FILE** link = &open_streams; *link != nullptr; link = &(*link)->next_open) {
        if (*link == stream) {
            *link = stream->next_open;
            return;
        }
    }
}

// Windows reports EACCES where Linux speaks of directories, and ENOENT for a
// path through something that is not a directory.
int windows_errno(int error)
{
    if (error == EISDIR) return EACCES;
    return error == ENOTDIR ? ENOENT : error;
}

bool is_directory(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

bool names_something(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The drives of switches.h with a critical error. True when an open of name
// meets one and the process asked for it to fail the call; msvcrt's errno
// for ERROR_NOT_READY and ERROR_WRITE_PROTECT is EACCES. Without that the
// system would ask the user (HX's host stops the program there): the
// stand-in stops it with 255. A read on the protected drive is a read of the
// current directory's file: on_c receives the name without the drive.
bool meets_critical_error(const char* name, int flags, std::string& on_c)
{
    const standin::Win32Switches& s = standin::switches();
    if (name[0] == 0 || name[1] != ':') return false;
    char drive = ascii_upper(name[0]);
    bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
    if (drive == s.protected_drive && !writes) {
        on_c = name + 2;
        return false;
    }
    if (drive != s.empty_drive && drive != s.protected_drive) return false;
    if (standin::critical_errors_fail()) return true;
    std::fprintf(stderr, "standin: a critical error on drive %c: and no SetErrorMode: the system asks the user\n",
                 drive);
    std::fflush(stdout);
    std::_Exit(255);
}

// The descriptor for a Windows name, or -1 with msvcrt's errno: EINVAL for a
// refused name, ENOENT for what is not there, EBADF for the console, which
// cannot be opened by name without one.
int open_host(const char* name, int flags, mode_t permissions)
{
    std::string on_c;
    if (meets_critical_error(name, flags, on_c)) {
        errno = EACCES;
        return -1;
    }
    if (!on_c.empty()) name = on_c.c_str();
    standin::HostName host = standin::host_name(name);
    switch (host.target) {
    case standin::HostTarget::refused: errno = EINVAL; return -1;
    case standin::HostTarget::not_found:
    case standin::HostTarget::no_device: errno = ENOENT; return -1;
    case standin::HostTarget::console: errno = EBADF; return -1;
    case standin::HostTarget::null_device:
        // A device is never created, emptied or found to exist already.
        return ::open("/dev/null", (flags & ~(O_CREAT | O_EXCL | O_TRUNC)) | O_CLOEXEC);
    case standin::HostTarget::path: break;
    }
    // Windows opens a FIFO without waiting for the other end (Wine does so):
    // opened without blocking, then read and written as usual.
    int fd = ::open(host.path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, permissions);
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (fd < 0) {
        // Windows finds "SUB\" or "ABC.TXT\" there for an exclusive create;
        // Linux speaks of directories instead.
        bool exclusive = (flags & O_CREAT) && (flags & O_EXCL);
        errno = exclusive && names_something(host.path) ? EEXIST : windows_errno(errno);
        return -1;
    }
    if (is_directory(fd)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

void choose_buffer(FILE* stream)
{
    if (stream->buffer_chosen) return;
    stream->buffer_chosen = true;
    stream->capacity = default_buffer_size;
    stream->buffer = new char[stream->capacity];
    stream->owns_buffer = true;
}

// One read of the descriptor, cut short by the read fault.
long read_raw(FILE* stream, char* into, std::size_t length)
{
    std::int64_t fault_at = standin::switches().read_error_at;
    if (fault_at >= 0) {
        auto at = static_cast<std::uint64_t>(fault_at);
        if (stream->fd_position >= at) {
            errno = EIO;
            return -1;
        }
        if (length > at - stream->fd_position) length = static_cast<std::size_t>(at - stream->fd_position);
    }
    for (;;) {
        ssize_t got = ::read(stream->fd, into, length);
        if (got < 0 && errno == EINTR) continue;
        if (got > 0) stream->fd_position += static_cast<std::uint64_t>(got);
        return static_cast<long>(got);
    }
}

// Writes all of bytes to the descriptor; false when any of them did not go.
bool write_raw(FILE* stream, const char* bytes, std::size_t length)
{
    if (standin::switches().disk_full) {
        errno = ENOSPC;
        return false;
    }
    while (length > 0) {
        ssize_t put = ::write(stream->fd, bytes, length);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        stream->fd_position += static_cast<std::uint64_t>(put);
        bytes += put;
        length -= static_cast<std::size_t>(put);
    }
    return true;
}

bool flush_pending(FILE* stream)
{
    if (stream->pending == 0) return true;
    bool written = write_raw(stream, stream->buffer, stream->pending);
    stream->pending = 0;
    if (!written) stream->error = true;
    return written;
}

// Puts the descriptor back where the reader is, dropping the read-ahead.
void drop_read_ahead(FILE* stream)
{
    std::size_t unread = stream->end - stream->begin;
    if (unread != 0) {
        stream->fd_position -= unread;
        ::lseek(stream->fd, static_cast<off_t>(stream->fd_position), SEEK_SET);
    }
    stream->begin = stream->end = 0;
}

std::uint64_t logical_position(const FILE* stream)
{
    return stream->fd_position - (stream->end - stream->begin) + stream->pending;
}

FILE* new_stream(int fd, const char* mode)
{
    FILE* stream = new FILE;
    stream->fd = fd;
    bool update = std::strchr(mode, '+') != nullptr;
    stream->can_read = mode[0] == 'r' || update;
    stream->can_write = mode[0] != 'r' || update;
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    stream->fd_position = at > 0 ? static_cast<std::uint64_t>(at) : 0;
    link_stream(stream);
    return stream;
}

int mode_flags(const char* mode)
{
    bool update = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r': return update ? O_RDWR : O_RDONLY;
    case 'w': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default: return -1;
    }
}

// The race of switches.h: another program makes the file first.
void lose_race(const char* name)
{
    standin::HostName host = standin::host_name(name);
    if (host.target != standin::HostTarget::path) return;
    int fd = ::open(host.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const char* text = standin::race_text;
    ssize_t ignored = ::write(fd, text, std::strlen(text));
    (void)ignored;
    ::close(fd);
}

}  // namespace

namespace crt {

FILE* fopen(const char* name, const char* mode)
{
    int flags = mode == nullptr ? -1 : mode_flags(mode);
    if (flags < 0) {
        errno = EINVAL;
        return nullptr;
    }
    int fd = open_host(name, flags, 0666);
    return fd < 0 ? nullptr : new_stream(fd, mode);
}

int _open(const char* name, int flags, int permissions)
{
    int host_flags = 0;
    switch (flags & (_O_WRONLY | _O_RDWR)) {
    case _O_WRONLY: host_flags = O_WRONLY; break;
    case _O_RDWR: host_flags = O_RDWR; break;
    default: host_flags = O_RDONLY; break;
    }
    if (flags & _O_APPEND) host_flags |= O_APPEND;
    if (flags & _O_CREAT) host_flags |= O_CREAT;
    if (flags & _O_TRUNC) host_flags |= O_TRUNC;
    if (flags & _O_EXCL) host_flags |= O_EXCL;
    mode_t host_permissions = 0;
    if (permissions & _S_IREAD) host_permissions |= 0444;
    if (permissions & _S_IWRITE) host_permissions |= 0222;

    standin::Win32Switches& s = standin::switches();
    if ((flags & _O_CREAT) && (flags & _O_EXCL) && s.races > 0) {
        s.races -= 1;
        lose_race(name);
    }
    return open_host(name, host_flags, host_permissions);
}

int _close(int fd)
{
    return ::close(fd) == 0 ? 0 : -1;
}

FILE* _fdopen(int fd, const char* mode)
{
    if (fd < 0 || mode == nullptr || mode_flags(mode) < 0) {
        errno = EINVAL;
        return nullptr;
    }
    if (standin::switches().fdopen_fails) {
        errno = ENOMEM;
        return nullptr;
    }
    return new_stream(fd, mode);
}

int _fileno(FILE* stream)
{
    return stream == nullptr ? -1 : stream->fd;
}

std::int64_t _telli64(int fd)
{
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    return at < 0 ? -1 : static_cast<std::int64_t>(at);
}

int setvbuf(FILE* stream, char* buffer, int mode, std::size_t size)
{
    if (stream == nullptr || stream->buffer_chosen) return -1;
    if (mode != io_full_buffering && mode != io_line_buffering && mode != io_no_buffering) return -1;
    stream->buffer_chosen = true;
    if (mode == io_no_buffering || size == 0) {
        stream->unbuffered = true;
        return 0;
    }
    stream->capacity = size;
    stream->owns_buffer = buffer == nullptr;
    stream->buffer = buffer != nullptr ? buffer : new char[size];
    return 0;
}

std::size_t fread(void* buffer, std::size_t size, std::size_t count, FILE* stream)
{
    if (stream == nullptr || size == 0 || count == 0) return 0;
    if (!stream->can_read || count > std::numeric_limits<std::size_t>::max() / size) {
        if (stream != nullptr) stream->error = true;
        return 0;
    }
    choose_buffer(stream);
    if (stream->pending != 0 && !flush_pending(stream)) return 0;

    char* into = static_cast<char*>(buffer);
    std::size_t wanted = size * count;
    std::size_t done = 0;
    while (done < wanted) {
        std::size_t buffered = stream->end - stream->begin;
        if (buffered != 0) {
            std::size_t take = buffered < wanted - done ? buffered : wanted - done;
            std::memcpy(into + done, stream->buffer + stream->begin, take);
            stream->begin += take;
            done += take;
            continue;
        }
        // Large requests go straight into the caller's buffer.
        bool direct = stream->unbuffered || wanted - done >= stream->capacity;
        long got = direct ? read_raw(stream, into + done, wanted - done)
                          : read_raw(stream, stream->buffer, stream->capacity);
        if (got <= 0) {
            if (got < 0) stream->error = true;
            break;
        }
        if (direct) {
            done += static_cast<std::size_t>(got);
        } else {
            stream->begin = 0;
            stream->end = static_cast<std::size_t>(got);
        }
    }
    return done / size;
}

std::size_t fwrite(const void* buffer, std::size_t size, std::size_t count, FILE* stream)
{
    if (stream == nullptr || size == 0 || count == 0) return 0;
    if (!stream->can_write || count > std::numeric_limits<std::size_t>::max() / size) {
        stream->error = true;
        return 0;
    }
    choose_buffer(stream);
    drop_read_ahead(stream);

    const char* bytes = static_cast<const char*>(buffer);
    std::size_t length = size * count;
    std::int64_t limit = standin::switches().file_write_limit;
    if (limit >= 0) {
        auto room = stream->bytes_taken < static_cast<std::uint64_t>(limit)
                        ? static_cast<std::uint64_t>(limit) - stream->bytes_taken
                        : 0;
        if (length > room) length = static_cast<std::size_t>(room);
    }

    std::size_t taken = 0;
    if (stream->unbuffered || stream->pending + length > stream->capacity) {
        if (!flush_pending(stream)) return 0;
    }
    if (stream->unbuffered || length >= stream->capacity) {
        if (write_raw(stream, bytes, length)) taken = length;
        else stream->error = true;
    } else {
        std::memcpy(stream->buffer + stream->pending, bytes, length);
        stream->pending += length;
        taken = length;
    }
    stream->bytes_taken += taken;
    return taken / size;
}

int fseek(FILE* stream, std::int32_t offset, int origin)
{
    if (stream == nullptr) return -1;
    std::uint64_t here = logical_position(stream);
    if (!flush_pending(stream)) return -1;
    drop_read_ahead(stream);
    std::int64_t base = 0;
    switch (origin) {
    case seek_set: base = 0; break;
    case seek_cur: base = static_cast<std::int64_t>(here); break;
    case seek_end: {
        struct stat info;
        if (::fstat(stream->fd, &info) != 0) return -1;
        base = info.st_size;
        break;
    }
    default: errno = EINVAL; return -1;
    }
    std::int64_t target = base + offset;
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    if (::lseek(stream->fd, static_cast<off_t>(target), SEEK_SET) < 0) return -1;
    stream->fd_position = static_cast<std::uint64_t>(target);
    return 0;
}

std::int32_t ftell(FILE* stream)
{
    if (stream == nullptr) return -1;
    std::uint64_t position = logical_position(stream);
    if (standin::switches().ftell_wraps) return static_cast<std::int32_t>(static_cast<std::uint32_t>(position));
    if (position > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<std::int32_t>(position);
}

int fflush(FILE* stream)
{
    if (stream == nullptr) return eof;
    return flush_pending(stream) ? 0 : eof;
}

int fclose(FILE* stream)
{
    if (stream == nullptr) return eof;
    bool ok = true;
    if (standin::switches().close_fails) {
        stream->pending = 0;  // lost, as on a volume that goes away at close
        ok = false;
    } else {
        ok = flush_pending(stream);
    }
    if (::close(stream->fd) != 0) ok = false;
    if (standin::switches().close_hides_failure) ok = true;
    unlink_stream(stream);
    if (stream->owns_buffer) delete[] stream->buffer;
    delete stream;
    return ok ? 0 : eof;
}

}  // namespace crt
