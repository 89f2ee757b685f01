// The break key (Ctrl+C, Ctrl+Break) during a run of the DOS build: each read
// of the input asks DOS whether the key was pressed (break_key.cpp).
#pragma once

#include <cstdint>

#include "platform/return_codes.h"

namespace dos {

// The DOS build ends with it when it stops for the key.
constexpr std::uint8_t break_key_return_code = platform::return_code_break_key;

// The real-mode handler for interrupt 23h, which DOS calls when it finds the
// key, sits in the program's PSP, in its first FCB (which the program never
// uses): it notes the key in its flag and returns, so the DOS call goes on.
constexpr std::uint16_t break_handler_at = 0x5C;  // offset in the PSP's segment
constexpr std::uint16_t break_flag_at = break_handler_at + 7;
constexpr std::uint8_t break_handler_code[8] = {
    0x2E, 0xC6, 0x06, break_flag_at & 0xFF, break_flag_at >> 8, 0x01,  // mov byte [cs:flag], 1
    0xCF,                                                               // iret
    0x00,                                                               // the flag
};

// Points the real-mode vector 23h at the handler: the start-up's first step
// once it can reach the vector table, taking the key over from the loader's
// own handler, which noted any key before (StartupInfo::loader_break_key_linear).
void hold_break_key();

// True once the key was pressed, here or before the handler took the vector.
// Asks DOS for the input status (21h/0Bh), where DOS looks for the key
// whatever BREAK says; first points the vector at the handler whenever it
// points elsewhere.
bool break_key_pressed();

// Vector 23h as it was before the handler; before the program ends.
void release_break_key();

}  // namespace dos
