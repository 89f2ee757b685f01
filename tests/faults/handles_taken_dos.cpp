// dosdigest with every DOS file handle already in use when it starts: the
// stand-in PC's DOS gives out handles on the first argument until it has none
// left, then the DOS side starts as usual. DOS runs out of handles (FILES=20)
// long before the 255 file numbers, so this is the table's limit on DOS.
#include "platform/dos/dos_calls.h"
#include "platform/dos/machine.h"
#include "standin/dos/pc.h"

extern char** environ;

int main(int argc, char** argv)
{
    standin::boot(argc, argv, environ);
    if (argc > 1) {
        std::uint32_t length = 0;
        while (argv[1][length] != 0) ++length;
        std::uint16_t handle = 0;
        while (dos::dos_open(argv[1], length, dos::access_read, handle).ok) {
        }
    }
    dos::start_program();
    return 0;
}
