// The start-up of windigest: critical errors failed, the argument vector from
// msvcrt, with wildcards expanded, then the driver. windigest.exe's entry calls it (win32_entry.cpp),
// the native build's main likewise.
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_side.h"
#include "run/driver.h"

namespace win32 {

void start_program()
{
    // A drive with no disk or a write-protected disk fails the call, so the
    // program reports the file itself: no "There is no disk in the drive"
    // box on Windows. First: the wildcards below may name such a drive.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    int count = 0;
    char** texts = nullptr;
    char** environment = nullptr;
    GetMainArgsStartInfo start_info{0};
    // -1: expand wildcard arguments into the names of the files they match.
    if (__getmainargs(&count, &texts, &environment, -1, &start_info) < 0) count = 0;
    keep_argument_vector(count, texts);
    run_driver();
}

}  // namespace win32
