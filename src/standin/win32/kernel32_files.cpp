// kernel32's file functions that windigest calls by name: DeleteFileA, over
// the stand-in's Windows names, and SetErrorMode, which the opens read.
#include <unistd.h>

#include "standin/win32/file_names.h"
#include "standin/win32/kernel32.h"

namespace {

UINT error_mode = 0;  // a process starts with the system's boxes

}  // namespace

bool standin::critical_errors_fail()
{
    return (error_mode & SEM_FAILCRITICALERRORS) != 0;
}

UINT SetErrorMode(UINT uMode)
{
    UINT before = error_mode;
    error_mode = uMode;
    return before;
}

BOOL DeleteFileA(const char* lpFileName)
{
    if (lpFileName == nullptr) return FALSE;
    standin::HostName host = standin::host_name(lpFileName);
    // Devices and names Windows refuses are never deleted.
    if (host.target != standin::HostTarget::path) return FALSE;
    return ::unlink(host.path.c_str()) == 0 ? TRUE : FALSE;
}
