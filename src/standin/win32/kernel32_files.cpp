// kernel32's file functions that windigest calls by name: DeleteFileA, over
// the stand-in's Windows names.
#include <unistd.h>

#include "standin/win32/file_names.h"
#include "standin/win32/kernel32.h"

BOOL DeleteFileA(const char* lpFileName)
{
    if (lpFileName == nullptr) return FALSE;
    standin::HostName host = standin::host_name(lpFileName);
    // Devices and names Windows refuses are never deleted.
    if (host.target != standin::HostTarget::path) return FALSE;
    return ::unlink(host.path.c_str()) == 0 ? TRUE : FALSE;
}
