// One interrupt 31h call with the general registers in and out: the run
// time's one way into the DPMI host (dpmi_call.cpp), under the services of
// dpmi.cpp; the native tests put a host of their own in its place.
#pragma once

#include <cstdint>

namespace runtime {

struct DpmiCall {
    std::uint32_t eax, ebx, ecx, edx, esi, edi;
};

// false when the host reports a failure (the carry flag).
bool dpmi(DpmiCall& call);

}  // namespace runtime
