// A DPMI host of the native tests, in the place of interrupt 31h
// (runtime/dos/dpmi_call.h): it answers from its fields and keeps the last
// call. Its answers carry set upper halves wherever the run time is to use
// only the 16-bit ones.
#pragma once

#include <cstdint>

#include "runtime/dos/dpmi_call.h"

namespace fake_host {

struct Host {
    std::uint32_t block_linear = 0x00400000;  // 0501h
    std::uint32_t block_handle = 0x00010002;
    std::uint32_t segment_base = 0;           // 0006h
    std::uint16_t segment_selector = 0x00A7;  // 0002h
    bool fail_segment_base = false;
    bool fail_segment_limit = false;
    bool fail_segment_to_descriptor = false;
    runtime::DpmiCall last{};
    int calls = 0;
};

// Back to the defaults, no calls seen.
Host& reset();
Host& host();

}  // namespace fake_host
