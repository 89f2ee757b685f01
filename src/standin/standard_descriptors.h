// Both stand-ins start with descriptors 0 to 2 held. Started with one of them
// closed, the process would give that number to the first file it opens, and
// what the program writes to standard output would land in its result file;
// DOS and Windows never hand out a standard handle that way.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace standin {

inline void hold_standard_descriptors()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1) continue;
        int held = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        // open takes the lowest free number, which is this one.
        if (held != descriptor && held != -1) close(held);
    }
}

}  // namespace standin
