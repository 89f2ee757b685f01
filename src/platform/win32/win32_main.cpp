// windigest's entry: everything happens in the side's start-up.
#include "platform/win32/win32_side.h"

int main()
{
    win32::start_program();
}
