// What the Win32 side calls of its platform: kernel32 by the functions' own
// names, msvcrt through namespace crt. Under MinGW these are the real headers;
// on Linux the stand-in's declarations, whose msvcrt functions must not meet
// glibc's of the same names.
#pragma once

#ifdef _WIN32

#include <windows.h>
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

namespace crt {
using ::FILE;
using ::fclose;
using ::fflush;
using ::fopen;
using ::fread;
using ::fseek;
using ::ftell;
using ::fwrite;
using ::setvbuf;
using ::_close;
using ::_fdopen;
using ::_fileno;
using ::_open;
using ::_telli64;
using ::toupper;
using ::_ultoa;
using ::_ui64toa;
using ::exit;

constexpr int seek_set = SEEK_SET;
constexpr int seek_end = SEEK_END;
constexpr int io_full_buffering = _IOFBF;
constexpr int io_no_buffering = _IONBF;
}  // namespace crt

// msvcrt's start-up entry for the argument vector; no public header declares it.
struct GetMainArgsStartInfo {
    int new_mode;
};
extern "C" int __getmainargs(int* argc, char*** argv, char*** envp, int do_wildcard,
                             GetMainArgsStartInfo* start_info);

#else

#include <cerrno>

#include "standin/win32/kernel32.h"
#include "standin/win32/msvcrt.h"

#endif
