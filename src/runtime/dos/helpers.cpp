// What compiled C++ expects of a library when there is none: operator new and
// delete over the heap and the 64-bit division helpers that i386 code calls
// (the memory functions: src/platform/memory_functions.cpp).
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/compiler_calls.h"
#include "platform/dos/machine.h"
#include "runtime/dos/divide.h"
#include "runtime/dos/dpmi.h"
#include "runtime/dos/heap.h"
#include "runtime/dos/loader_info.h"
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

// The first region's size is the loader's too: it counts it before the jump.
Heap program_heap{grow_heap, LOADER_HEAP_FIRST_REGION, nullptr};

}  // namespace runtime

extern "C" {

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
