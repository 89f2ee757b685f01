// The DOS side's memory over the run time's heap (runtime/dos/program_memory.cpp):
// a free of anything but a block in use ends the program with its line on
// handle 2 and return code 1, where going on would build on a damaged heap.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/dos/machine.h"
#include "runtime/dos/heap.h"
#include "runtime/dos/runtime.h"

namespace {

alignas(64) unsigned char arena[256 * 1024];
bool arena_given = false;

// One region, the whole arena; then nothing.
void* grow_once(std::size_t size, std::size_t& got)
{
    if (arena_given || size > sizeof arena) return nullptr;
    arena_given = true;
    got = sizeof arena;
    return arena;
}

}  // namespace

// The heap that helpers.cpp defines on DOS, over DPMI blocks.
runtime::Heap runtime::program_heap{grow_once, 64 * 1024, nullptr};

namespace {

struct FreeRow {
    const char* what;
    // What is freed after two blocks were allocated and the first freed.
    void* (*freed)(void* first, void* second);
};

TEST(ProgramMemoryDeathTest, AFreeOfNoBlockInUseEndsTheProgramWithCodeOne)
{
    static int outside = 0;
    const FreeRow rows[] = {
        {"a block freed twice", [](void* first, void*) { return first; }},
        {"a pointer inside a block in use",
         [](void*, void* second) -> void* { return static_cast<unsigned char*>(second) + 16; }},
        {"a pointer outside the heap", [](void*, void*) -> void* { return &outside; }},
    };
    for (const FreeRow& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EXIT(
            {
                void* first = dos::allocate_memory(100);
                void* second = dos::allocate_memory(100);
                if (first == nullptr || second == nullptr) dos::terminate(43);
                dos::free_memory(first);
                dos::free_memory(row.freed(first, second));
                dos::terminate(42);
            },
            testing::ExitedWithCode(1), "^Memory damaged; exiting\r\n$");
    }
}

// The same steps with frees of blocks in use only: the program goes on.
TEST(ProgramMemoryDeathTest, FreesOfBlocksInUseLetTheProgramGoOn)
{
    EXPECT_EXIT(
        {
            void* first = dos::allocate_memory(100);
            void* second = dos::allocate_memory(100);
            if (first == nullptr || second == nullptr) dos::terminate(43);
            dos::free_memory(first);
            dos::free_memory(second);
            dos::terminate(42);
        },
        testing::ExitedWithCode(42), "^$");
}

}  // namespace
