// The run time's heap over a fake region source: alignment, no overlap, reuse,
// merging back to whole regions, growth, running out, and refused frees.
#include "runtime/dos/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using runtime::Heap;

constexpr std::size_t arena_size = 4 * 1024 * 1024;
alignas(64) unsigned char arena[arena_size];
std::size_t arena_used = 0;
std::size_t arena_limit = arena_size;
std::size_t region_offset = 0;  // start regions off alignment to test trimming
std::vector<std::size_t> asked;

void* fake_grow(std::size_t size, std::size_t& got)
{
    asked.push_back(size);
    std::size_t start = arena_used + region_offset;
    if (start + size > arena_limit) return nullptr;
    arena_used = start + size;
    got = size;
    return arena + start;
}

class HeapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        arena_used = 0;
        arena_limit = arena_size;
        region_offset = 0;
        asked.clear();
        heap = Heap{fake_grow, 64 * 1024, nullptr};
    }
    Heap heap{};
};

constexpr std::size_t alignment = 2 * sizeof(void*);

TEST_F(HeapTest, BlocksAreAlignedAndDoNotOverlap)
{
    const std::size_t sizes[] = {0, 1, 7, 8, 15, 16, 17, 100, 4095, 4096, 40000};
    std::vector<unsigned char*> blocks;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        auto* block = static_cast<unsigned char*>(runtime::heap_allocate(heap, sizes[i]));
        ASSERT_NE(block, nullptr) << sizes[i];
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u) << sizes[i];
        std::memset(block, static_cast<int>(i + 1), sizes[i]);
        blocks.push_back(block);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        for (std::size_t j = 0; j < sizes[i]; ++j) ASSERT_EQ(blocks[i][j], i + 1) << "block " << i;
    }
    // A zero size still gives a block of its own.
    EXPECT_NE(blocks[0], blocks[1]);
}

// Freed in any order, the blocks merge back into the one region they came from.
TEST_F(HeapTest, FreeingEverythingMergesBackIntoWholeRegions)
{
    enum Order { forward, backward, odd_then_even };
    for (Order order : {forward, backward, odd_then_even}) {
        SetUp();
        std::vector<void*> blocks;
        for (int i = 0; i < 50; ++i) blocks.push_back(runtime::heap_allocate(heap, 24 + 13 * i));
        ASSERT_EQ(asked.size(), 1u);
        std::vector<std::size_t> sequence;
        for (std::size_t i = 0; i < blocks.size(); ++i) sequence.push_back(i);
        if (order == backward) std::reverse(sequence.begin(), sequence.end());
        if (order == odd_then_even) {
            sequence.clear();
            for (std::size_t i = 1; i < blocks.size(); i += 2) sequence.push_back(i);
            for (std::size_t i = 0; i < blocks.size(); i += 2) sequence.push_back(i);
        }
        for (std::size_t i : sequence) ASSERT_TRUE(runtime::heap_free(heap, blocks[i])) << "order " << order << " block " << i;
        // The whole region again: the first block's place, for all of the
        // region but its header, without growing.
        const auto header = static_cast<std::size_t>(static_cast<unsigned char*>(blocks[0]) - arena);
        EXPECT_EQ(runtime::heap_allocate(heap, 64 * 1024 - header), blocks[0]) << "order " << order;
        EXPECT_EQ(asked.size(), 1u) << "order " << order;
    }
}

// A freed block is taken again for a smaller request and for one of exactly
// its size, before the free space after it.
TEST_F(HeapTest, FreedBlockIsTakenAgainWithoutGrowing)
{
    for (std::size_t again : {900u, 1000u}) {
        SetUp();
        void* first = runtime::heap_allocate(heap, 1000);
        void* second = runtime::heap_allocate(heap, 1000);
        ASSERT_TRUE(runtime::heap_free(heap, first));
        EXPECT_EQ(runtime::heap_allocate(heap, again), first) << again;
        EXPECT_NE(second, nullptr);
        EXPECT_EQ(asked.size(), 1u);
    }
}

TEST_F(HeapTest, LargeRequestGrowsByAtLeastItsSize)
{
    void* small = runtime::heap_allocate(heap, 10);
    void* large = runtime::heap_allocate(heap, 1024 * 1024);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], 64u * 1024);
    EXPECT_GE(asked[1], 1024u * 1024);
    std::memset(large, 0xAB, 1024 * 1024);
}

TEST_F(HeapTest, RegionsOffAlignmentAreTrimmed)
{
    region_offset = 3;
    for (int i = 0; i < 20; ++i) {
        void* block = runtime::heap_allocate(heap, 50000);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u);
        std::memset(block, i, 50000);
    }
}

TEST_F(HeapTest, RunningOutGivesNullAndLeavesTheHeapUsable)
{
    arena_limit = 64 * 1024;
    void* block = runtime::heap_allocate(heap, 1000);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(runtime::heap_allocate(heap, 100 * 1024), nullptr);
    // The first region is still whole behind the block: more comes from it.
    const std::size_t regions = asked.size();
    void* next = runtime::heap_allocate(heap, 1000);
    EXPECT_NE(next, nullptr);
    EXPECT_GT(next, block);
    EXPECT_EQ(asked.size(), regions);
}

TEST_F(HeapTest, SizesNearTheTopOfTheAddressSpaceAreRefused)
{
    for (std::size_t size : {static_cast<std::size_t>(-1), static_cast<std::size_t>(-1) - 8,
                             static_cast<std::size_t>(-1) / 2 + 1}) {
        EXPECT_EQ(runtime::heap_allocate(heap, size), nullptr) << size;
    }
    for (std::size_t size : asked) EXPECT_LE(size, arena_size);
}

TEST_F(HeapTest, FreeOfABlockNotInUseIsRefused)
{
    void* block = runtime::heap_allocate(heap, 64);
    void* other = runtime::heap_allocate(heap, 64);
    ASSERT_TRUE(runtime::heap_free(heap, block));
    EXPECT_FALSE(runtime::heap_free(heap, block)) << "a second free of the same block";
    EXPECT_TRUE(runtime::heap_free(heap, nullptr));
    // The refused free left the list as it was: the block is handed out once.
    EXPECT_EQ(runtime::heap_allocate(heap, 64), block);
    void* third = runtime::heap_allocate(heap, 64);
    EXPECT_NE(third, block);
    EXPECT_NE(third, other);
    EXPECT_TRUE(runtime::heap_free(heap, other));
}

}  // namespace
