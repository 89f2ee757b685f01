// The msvcrt subset that windigest calls, declared for Linux. The functions live
// in namespace crt so that they never meet glibc's of the same names; the widths
// are those of 32-bit Windows (long is 32 bits there, hence the int32 offsets).
#pragma once

#include <cstddef>
#include <cstdint>

// Flags of _open, with msvcrt's values.
constexpr int _O_RDONLY = 0x0000;
constexpr int _O_WRONLY = 0x0001;
constexpr int _O_RDWR = 0x0002;
constexpr int _O_APPEND = 0x0008;
constexpr int _O_CREAT = 0x0100;
constexpr int _O_TRUNC = 0x0200;
constexpr int _O_EXCL = 0x0400;
constexpr int _O_TEXT = 0x4000;
constexpr int _O_BINARY = 0x8000;
// Permission flags of _open.
constexpr int _S_IWRITE = 0x0080;
constexpr int _S_IREAD = 0x0100;

namespace crt {

struct FILE;  // the stand-in's own buffered stream

// Origins of fseek and modes of setvbuf, as msvcrt numbers them. Named here in
// lower case because glibc's macros of the upper-case names may be in scope.
constexpr int seek_set = 0;
constexpr int seek_cur = 1;
constexpr int seek_end = 2;
constexpr int io_full_buffering = 0x0000;
constexpr int io_line_buffering = 0x0040;
constexpr int io_no_buffering = 0x0004;
constexpr int eof = -1;

FILE* fopen(const char* name, const char* mode);
int fseek(FILE* stream, std::int32_t offset, int origin);
std::int32_t ftell(FILE* stream);
std::size_t fread(void* buffer, std::size_t size, std::size_t count, FILE* stream);
std::size_t fwrite(const void* buffer, std::size_t size, std::size_t count, FILE* stream);
int setvbuf(FILE* stream, char* buffer, int mode, std::size_t size);
int fflush(FILE* stream);
int fclose(FILE* stream);

int _open(const char* name, int flags, int permissions = 0);
int _close(int fd);
FILE* _fdopen(int fd, const char* mode);
int _fileno(FILE* stream);
std::int64_t _telli64(int fd);  // the descriptor's position; -1 on failure

int toupper(int c);
char* _ultoa(std::uint32_t value, char* buffer, int radix);
char* _ui64toa(std::uint64_t value, char* buffer, int radix);

// Closes every stream this library opened (writing out their buffers), then
// ends the process with the status.
[[noreturn]] void exit(int status);

}  // namespace crt

// The argument vector of msvcrt's start-up. With do_wildcard non-zero, arguments
// holding * or ? are replaced by the names of the files they match.
struct GetMainArgsStartInfo {
    int new_mode;
};
extern "C" int __getmainargs(int* argc, char*** argv, char*** envp, int do_wildcard,
                             GetMainArgsStartInfo* start_info);
