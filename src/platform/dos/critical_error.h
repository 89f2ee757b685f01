// Disk errors during a run of the DOS build. A DOS call that meets one (no
// disk in the drive, a write-protected disk) first calls interrupt 24h; under
// a DPMI host in raw mode or under HIMEMX (HDPMI32) that call goes to the
// host's protected-mode path, which ends in an exception and leaves DOS
// broken until a reboot. So the side points the real-mode vector 24h, in the
// vector table at linear 0, at a handler of its own in its PSP that answers
// Fail: the host never sees the error, the DOS call returns error 83, and the
// program reports the file as it reports any other failure.
#pragma once

#include <cstdint>

#include "platform/dos/break_key.h"
#include "platform/dos/pc_facts.h"

namespace dos {

// The handler sits in the PSP's first FCB after the break key's handler.
constexpr std::uint16_t critical_handler_at = break_flag_at + 1;  // offset in the PSP's segment
constexpr std::uint8_t critical_handler_code[3] = {
    0xB0, critical_answer_fail,  // mov al, 3
    0xCF,                        // iret
};
constexpr std::uint16_t psp_first_fcb_end = 0x6C;
static_assert(critical_handler_at + sizeof critical_handler_code <= psp_first_fcb_end,
              "both handlers fit the first FCB");

// Writes the handler and points the vector at it, before the program's first
// file call. The vector stays there for the whole run: a close that writes
// DOS's buffers out can still meet the error. DOS gives back the vector that
// it saved in the PSP when the program ends.
void hold_critical_errors();

}  // namespace dos
