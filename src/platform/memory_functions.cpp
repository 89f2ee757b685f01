// The memory functions that compiled code calls, for the two programs that link
// no C library of their own (windigest.exe and dosdigest.exe): one copy for both.
// i386 string instructions; the direction flag is clear on entry, as both
// platforms' calling conventions promise, and is left clear.
#include <cstddef>

#include "platform/compiler_calls.h"
#include "text/text.h"

extern "C" {

void* memcpy(void* target, const void* source, std::size_t count)
{
    void* result = target;
    std::size_t words = count / 4;
    asm volatile("rep movsl\n\tmovl %3, %%ecx\n\trep movsb"
                 : "+D"(target), "+S"(source), "+c"(words)
                 : "r"(count % 4)
                 : "memory");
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

int memcmp(const void* a, const void* b, std::size_t count)
{
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (std::size_t i = 0; i < count; ++i) {
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}

std::size_t strlen(const char* text)
{
    return zero_terminated_length(text);
}

}  // extern "C"
