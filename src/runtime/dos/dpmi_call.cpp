// Interrupt 31h itself. The host reports failure with the carry flag; the
// registers it reads and writes are named in the asm statement.
#include "runtime/dos/dpmi_call.h"

namespace runtime {

bool dpmi(DpmiCall& call)
{
    bool failed = false;
    asm volatile("int $0x31"
                 : "=@ccc"(failed), "+a"(call.eax), "+b"(call.ebx), "+c"(call.ecx), "+d"(call.edx),
                   "+S"(call.esi), "+D"(call.edi)
                 :
                 : "memory", "cc");
    return !failed;
}

}  // namespace runtime
