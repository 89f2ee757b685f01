// The program's heap: first fit over an address-ordered free list, with
// neighbours merged on free. Portable, so that it is tested natively; on DOS
// its regions come from DPMI memory blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace runtime {

struct HeapBlock;

struct Heap {
    // Gives a region of at least size bytes (got receives its true size), or
    // nullptr when no memory is left. Regions are never given back.
    void* (*grow)(std::size_t size, std::size_t& got);
    // The least that one call of grow asks for, so that small requests do not
    // each cost a region.
    std::size_t region_size;
    HeapBlock* free_list;
};

// nullptr when the heap cannot grow; a zero size still gives a distinct block.
// Blocks are aligned to twice the size of a pointer.
void* heap_allocate(Heap& heap, std::size_t size);
// false (and nothing changed) when the pointer is not a block in use.
bool heap_free(Heap& heap, void* block);

}  // namespace runtime
