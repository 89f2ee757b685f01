// What compiled C++ expects of a library, for windigest.exe, which links none
// of its own: the memory functions, strlen and atexit, here so that they are no
// imports (a msvcrt.dll on DOS need have only what the program itself calls),
// and operator new and delete over msvcrt's heap.
#include <cstddef>
#include <new>

#include <stdlib.h>
#include <windows.h>

namespace {

// What a failed operator new leads to, as in dosdigest.exe: the driver has no
// way on without the memory.
[[noreturn]] void out_of_memory()
{
    static const char message[] = "Out of memory\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, sizeof message - 1, &written, nullptr);
    exit(1);
}

void* allocate_or_end(std::size_t size)
{
    void* block = malloc(size != 0 ? size : 1);
    if (block == nullptr) out_of_memory();
    return block;
}

}  // namespace

extern "C" {

void* memcpy(void* target, const void* source, std::size_t count)
{
    void* result = target;
    asm volatile("rep movsb" : "+D"(target), "+S"(source), "+c"(count) : : "memory");
    return result;
}

void* memmove(void* target, const void* source, std::size_t count)
{
    auto* to = static_cast<unsigned char*>(target);
    const auto* from = static_cast<const unsigned char*>(source);
    if (to <= from || to >= from + count) return memcpy(target, source, count);
    // The target overlaps above the source: copy from the last byte down.
    const unsigned char* last_from = from + count - 1;
    unsigned char* last_to = to + count - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(last_to), "+S"(last_from), "+c"(count) : : "memory");
    return target;
}

void* memset(void* target, int value, std::size_t count)
{
    void* result = target;
    asm volatile("rep stosb" : "+D"(target), "+c"(count) : "a"(value) : "memory");
    return result;
}

std::size_t strlen(const char* text)
{
    std::size_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

// The compiler registers the destructors of static objects here. They only
// give back heap blocks, which the end of the process takes back anyway: they
// are not kept, so that msvcrt's exit has nothing of ours to run.
int atexit(void (*)())
{
    return 0;
}

int memcmp(const void* a, const void* b, std::size_t count)
{
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (std::size_t i = 0; i < count; ++i) {
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    }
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
