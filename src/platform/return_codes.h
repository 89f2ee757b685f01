// The programs' own return codes and the lines that come with them, for both
// programs and dosdigest's run time. Every run of the driver ends with 0
// (run/driver.cpp); the rest end before or beside it. dosdigest.exe's loader
// has codes of its own, from 102 up (src/loader/dos/loader.asm, RC_*), and the
// one they share is checked against it (tests/dos/return_codes_test.cpp).
#pragma once

#include <cstdint>

namespace platform {

// The run cannot go on: memory or the machine it needs is not there.
constexpr std::uint8_t return_code_failed = 1;
// The DPMI host gives no descriptor: the loader's RC_DESCRIPTORS, which the
// DOS start-up shares when it finds no selector for conventional memory.
constexpr std::uint8_t return_code_no_descriptors = 107;
// dosdigest stopped by Ctrl+C or Ctrl+Break: what FreeDOS gives a program
// that DOS itself stops for the key.
constexpr std::uint8_t return_code_break_key = 3;
// The codes that dosdigest.exe's loader starts its own from.
constexpr std::uint8_t first_loader_return_code = 102;
static_assert(return_code_failed < first_loader_return_code, "the program's codes stay below the loader's");

// The lines, on standard error, each with its CR LF.
// return_code_failed: operator new refused (both programs).
constexpr const char* out_of_memory_line = "Out of memory\r\n";
// return_code_failed: dosdigest's operator delete of no block in use.
constexpr const char* memory_damaged_line = "Memory damaged; exiting\r\n";
// return_code_failed: dosdigest's run time cannot reach its memory or the transfer buffer.
constexpr const char* no_program_memory_line = "Cannot reach the program's memory; exiting\r\n";
constexpr const char* no_transfer_buffer_line = "Cannot reach the transfer buffer; exiting\r\n";
// return_code_failed: dosdigest's argument vector finds no memory.
constexpr const char* no_argument_memory_line = "No memory to gather arguments\r\n";
// return_code_no_descriptors: dosdigest's start-up.
constexpr const char* no_selector_line = "Cannot allocate selector for conventional memory; exiting\r\n";

}  // namespace platform
