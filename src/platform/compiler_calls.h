// What compiled code calls by name in the two programs that link no C library
// of their own (windigest.exe and dosdigest.exe): the memory functions
// (memory_functions.cpp, for both), and dosdigest's 64-bit division helpers
// and atexit (its run time: src/runtime/dos/helpers.cpp, machine.cpp).
// Declared here for their definitions alone; nothing of ours calls them.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

void* memcpy(void* target, const void* source, std::size_t count);
void* memmove(void* target, const void* source, std::size_t count);
void* memset(void* target, int value, std::size_t count);
int memcmp(const void* a, const void* b, std::size_t count);
std::size_t strlen(const char* text);

std::uint64_t __udivdi3(std::uint64_t dividend, std::uint64_t divisor);
std::uint64_t __umoddi3(std::uint64_t dividend, std::uint64_t divisor);
// For the destructors of static objects, which the compiler registers.
int atexit(void (*routine)());

}  // extern "C"
