// How Windows reads a file name before any file system sees it: the drive, the
// separators, "." and "..", the dots and blanks it drops, the characters it
// refuses and the device names. file_names.cpp then finds the result on Linux.
#pragma once

#include <string>
#include <vector>

namespace standin {

enum class NameForm {
    path,         // parts name a file or a directory
    refused,      // holds * ? | < > " or a control character (1 to 31)
    unreachable,  // a drive other than C:, or a network name ("\\server\share")
    empty,        // nothing at all, or only blanks
};

enum class Device {
    none,
    null,     // NUL: reads as empty, takes every write
    console,  // CON, CONIN$, CONOUT$
    port,     // AUX, PRN, COM1 to COM9, LPT1 to LPT9
};

struct WindowsName {
    NameForm form = NameForm::empty;
    bool from_root = false;          // "\X" or "C:\X"; otherwise from the current directory
    std::vector<std::string> parts;  // ".." stays only at the start of a name that is not from the root
    bool ends_in_separator = false;  // "X\": only a directory can go by it
    Device device = Device::none;    // what the last part names, whatever directory holds it
};

// The current drive is C:; it is the only one, and its current directory is
// the Linux current directory (so "C:\" is the Linux root).
WindowsName read_windows_name(const std::string& name);

// The device a last part names: NUL, NUL.TXT, "NUL .X", NUL: and so on.
Device device_named(const std::string& part);

}  // namespace standin
