// What compiled C++ expects of a library, for windigest.exe, which links none
// of its own: atexit and operator new and delete over msvcrt's heap. The memory
// functions come from src/platform/memory_functions.cpp, so that they are no
// imports (a msvcrt.dll on DOS need have only what the program itself calls).
#include <cstddef>
#include <new>

#include <stdlib.h>
#include <windows.h>

#include "platform/return_codes.h"

namespace {

// What a failed operator new leads to, as in dosdigest.exe: the driver has no
// way on without the memory.
[[noreturn]] void out_of_memory()
{
    const char* line = platform::out_of_memory_line;
    DWORD length = 0;
    while (line[length] != 0) ++length;
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, length, &written, nullptr);
    exit(platform::return_code_failed);
}

void* allocate_or_end(std::size_t size)
{
    void* block = malloc(size != 0 ? size : 1);
    if (block == nullptr) out_of_memory();
    return block;
}

}  // namespace

extern "C" {

// The compiler registers the destructors of static objects here. They only
// give back heap blocks, which the end of the process takes back anyway: they
// are not kept, so that msvcrt's exit has nothing of ours to run.
int atexit(void (*)())
{
    return 0;
}

}  // extern "C"

void* operator new(std::size_t size)
{
    return allocate_or_end(size);
}

void* operator new[](std::size_t size)
{
    return allocate_or_end(size);
}

void operator delete(void* block) noexcept
{
    free(block);
}

void operator delete[](void* block) noexcept
{
    free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    free(block);
}
