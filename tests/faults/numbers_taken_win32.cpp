// windigest with every file number already open when the driver starts: a state
// of the numbered-file table that no run reaches by itself (the driver opens
// one number at a time), staged here before the program's own start-up runs.
// The numbers are opened on the first argument, which the run then hashes.
#include "platform/services.h"
#include "platform/win32/win32_side.h"

int main(int argc, char** argv)
{
    if (argc > 1) {
        for (unsigned number = 1; number <= 255; ++number) platform::open_file_for_reading(argv[1], number);
    }
    win32::start_program();
}
