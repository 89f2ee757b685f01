// What compiled C++ expects of a library when there is none: the memory
// functions, operator new and delete over the heap, and the 64-bit division
// helpers that i386 code calls.
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/dos/machine.h"
#include "runtime/dos/divide.h"
#include "runtime/dos/dpmi.h"
#include "runtime/dos/heap.h"
#include "runtime/dos/runtime.h"

namespace runtime {
namespace {

constexpr std::size_t region_granule = 64 * 1024;

// Heap regions are DPMI blocks, reached through DS, which spans all memory.
void* grow_heap(std::size_t size, std::size_t& got)
{
    std::size_t rounded = (size + region_granule - 1) / region_granule * region_granule;
    if (rounded < size) return nullptr;
    std::uint32_t linear = 0;
    std::uint32_t handle = 0;
    if (!dpmi_allocate_memory(static_cast<std::uint32_t>(rounded), linear, handle)) return nullptr;
    got = rounded;
    return at_linear(linear);
}

void* allocate_or_end(std::size_t size)
{
    void* block = heap_allocate(program_heap, size);
    if (block == nullptr) out_of_memory();
    return block;
}

}  // namespace

Heap program_heap{grow_heap, 256 * 1024, nullptr};

}  // namespace runtime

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
    // Overlapping with the target above: copy from the last byte down.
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

std::uint64_t __udivdi3(std::uint64_t dividend, std::uint64_t divisor)
{
    std::uint64_t remainder = 0;
    return runtime::divide_u64(dividend, divisor, remainder);
}

std::uint64_t __umoddi3(std::uint64_t dividend, std::uint64_t divisor)
{
    std::uint64_t remainder = 0;
    runtime::divide_u64(dividend, divisor, remainder);
    return remainder;
}

}  // extern "C"

void* operator new(std::size_t size)
{
    return runtime::allocate_or_end(size);
}

void* operator new[](std::size_t size)
{
    return runtime::allocate_or_end(size);
}

void operator delete(void* block) noexcept
{
    dos::free_memory(block);
}

void operator delete[](void* block) noexcept
{
    dos::free_memory(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    dos::free_memory(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    dos::free_memory(block);
}
