// windigest with every file number already open when the driver starts: a state
// of the numbered-file table that no run reaches by itself (the driver opens
// one number at a time), staged here before the program's own start-up runs.
// The numbers are opened on the first argument, which the run then hashes.
#include "platform/services.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_side.h"
#include "run/driver.h"

int main(int argc, char** argv)
{
    if (argc > 1) {
        for (unsigned number = 1; number <= 255; ++number) platform::open_file_for_reading(argv[1], number);
    }
    // From here on as windigest's own main.
    int count = 0;
    char** texts = nullptr;
    char** environment = nullptr;
    GetMainArgsStartInfo start_info{0};
    if (__getmainargs(&count, &texts, &environment, -1, &start_info) < 0) count = 0;
    win32::keep_argument_vector(count, texts);
    run_program();
}
