// The end of the process, the same for both sides: every open file number
// closed (its buffered bytes written), then the side's own exit.
#include "platform/numbered_files.h"
#include "platform/services.h"

namespace platform {

void end_program(int status)
{
    close_every_file_number();
    exit_process(status);
}

}  // namespace platform
