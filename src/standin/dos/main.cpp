// dosdigest on Linux: the stand-in PC built from this process's command line
// and environment, then the DOS side's own start.
#include "platform/dos/machine.h"
#include "standin/dos/pc.h"
#include "standin/standard_descriptors.h"

extern char** environ;

int main(int argc, char** argv)
{
    standin::hold_standard_descriptors();
    standin::boot(argc, argv, environ);
    dos::start_program();
    return 0;
}
