// First-fit heap; see heap.h. A block starts with its header; a free block
// keeps the next free block's address behind the header.
#include "runtime/dos/heap.h"

namespace runtime {

struct HeapBlock {
    std::size_t size;  // bytes of the whole block, header included
    std::size_t tag;   // in_use_tag while handed out
    HeapBlock* next;   // free blocks only: the next one up in memory
};

namespace {

constexpr std::size_t alignment = 2 * sizeof(void*);
constexpr std::size_t header_size = 2 * sizeof(std::size_t);
constexpr std::size_t smallest_block = (sizeof(HeapBlock) + alignment - 1) / alignment * alignment;
// 32 bits: the same tag in dosdigest.exe's i386 heap and in the native tests'
// x86_64 one (a wider constant was cut to these low 32 bits on i386 alone).
constexpr std::uint32_t in_use_tag = 0x110CA7ED;
constexpr std::size_t free_tag = 0;
static_assert(header_size % alignment == 0, "payloads stay aligned");

char* end_of(HeapBlock* block)
{
    return reinterpret_cast<char*>(block) + block->size;
}

// Puts a free block into the list in address order and merges it with the
// blocks right below and above it.
void insert_free(Heap& heap, HeapBlock* block)
{
    block->tag = free_tag;
    HeapBlock* before = nullptr;
    HeapBlock* after = heap.free_list;
    while (after != nullptr && after < block) {
        before = after;
        after = after->next;
    }
    block->next = after;
    if (after != nullptr && end_of(block) == reinterpret_cast<char*>(after)) {
        block->size += after->size;
        block->next = after->next;
    }
    if (before == nullptr) {
        heap.free_list = block;
    } else if (end_of(before) == reinterpret_cast<char*>(block)) {
        before->size += block->size;
        before->next = block->next;
    } else {
        before->next = block;
    }
}

// A region from grow, trimmed to whole aligned blocks, into the free list.
bool add_region(Heap& heap, std::size_t need)
{
    std::size_t ask = need < heap.region_size ? heap.region_size : need;
    if (ask < need + alignment) ask = need + alignment;  // room to align the start
    std::size_t got = 0;
    char* region = static_cast<char*>(heap.grow(ask, got));
    if (region == nullptr) return false;
    std::size_t skip = (alignment - reinterpret_cast<std::uintptr_t>(region) % alignment) % alignment;
    if (got < skip + smallest_block) return false;
    std::size_t usable = (got - skip) / alignment * alignment;
    auto* block = reinterpret_cast<HeapBlock*>(region + skip);
    block->size = usable;
    insert_free(heap, block);
    return true;
}

HeapBlock* take_first_fit(Heap& heap, std::size_t total)
{
    HeapBlock* before = nullptr;
    for (HeapBlock* block = heap.free_list; block != nullptr; before = block, block = block->next) {
        if (block->size < total) continue;
        HeapBlock* rest = block->next;
        if (block->size - total >= smallest_block) {
            // Split: the upper part stays free in the same place of the list.
            auto* upper = reinterpret_cast<HeapBlock*>(reinterpret_cast<char*>(block) + total);
            upper->size = block->size - total;
            upper->tag = free_tag;
            upper->next = rest;
            rest = upper;
            block->size = total;
        }
        if (before == nullptr) {
            heap.free_list = rest;
        } else {
            before->next = rest;
        }
        block->tag = in_use_tag;
        return block;
    }
    return nullptr;
}

}  // namespace

void* heap_allocate(Heap& heap, std::size_t size)
{
    constexpr std::size_t largest = static_cast<std::size_t>(-1) / 2;
    if (size > largest) return nullptr;
    std::size_t total = (size + header_size + alignment - 1) / alignment * alignment;
    if (total < smallest_block) total = smallest_block;
    HeapBlock* block = take_first_fit(heap, total);
    if (block == nullptr) {
        if (!add_region(heap, total)) return nullptr;
        block = take_first_fit(heap, total);
        if (block == nullptr) return nullptr;
    }
    return reinterpret_cast<char*>(block) + header_size;
}

bool heap_free(Heap& heap, void* pointer)
{
    if (pointer == nullptr) return true;
    auto* block = reinterpret_cast<HeapBlock*>(static_cast<char*>(pointer) - header_size);
    if (block->tag != in_use_tag) return false;
    insert_free(heap, block);
    return true;
}

}  // namespace runtime
