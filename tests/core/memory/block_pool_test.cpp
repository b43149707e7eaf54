/*
 * Checks a pool that hands out blocks of one size from segments, chaining a new segment when the
 * existing ones are full. A segment serves blocks from its free list first and otherwise raises
 * its high-water mark. Releases go through the first segment, which finds the owner along the
 * chain and refuses addresses that are not in use. The last tests follow where segments get their
 * memory: from a given allocator, from an arena, or from the manager when no parent is given.
 */
#include "core/memory/block_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/memory/memory_manager.h"
#include "core/memory/pool_arena.h"
#include "mem_test_support.h"

namespace {

// Serves as parent in the tests that need no engine heap.
CAllocator& Runtime() { return CMemoryManager::Get().RuntimeAllocator(); }

TEST(BlockPoolTest, DefaultBlocksPerSegment) {
  struct Case {
    uint32_t blockSize;
    int32_t asked;
    uint32_t capacity;
  };
  // A count of 0 or less asks for the default, which falls as blocks grow: 16 for the sizes below
  // 16, 8 from 16 to 63 and 4 from 64. The pairs 15/16 and 63/64 sit on the limits. A positive
  // count such as 7 is taken as it is.
  const Case cases[] = {{4, 0, 16}, {15, -3, 16}, {16, 0, 8}, {63, 0, 8}, {64, 0, 4}, {128, 0, 4}, {12, 7, 7}};
  for (const Case& c : cases) {
    CBlockPool* pool = CBlockPool::Create(c.blockSize, c.asked, &Runtime());
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->Capacity(), c.capacity) << c.blockSize << " " << c.asked;
    EXPECT_EQ(pool->BlockSize(), c.blockSize);
    EXPECT_EQ(pool->Owner(), &Runtime());
    delete pool;
  }
}

TEST(BlockPoolTest, LastBlockLowersTheMarkOthersGoOnTheFreeList) {
  CBlockPool* pool = CBlockPool::Create(12, 8, &Runtime());
  void* a = pool->Take();
  void* b = pool->Take();
  void* c = pool->Take();
  // Neighbouring blocks are one stride apart, so address arithmetic must use the stride and not
  // the block size.
  EXPECT_EQ(static_cast<uint8_t*>(b) - static_cast<uint8_t*>(a), CBlockPool::StrideOf(12));
  // The last block handed out, with an empty free list: the mark goes down.
  EXPECT_TRUE(pool->Free(c));
  EXPECT_EQ(pool->InUse(), 2u);
  EXPECT_EQ(pool->FreeListLength(), 0u);
  EXPECT_EQ(pool->HighWaterMark(), 2u);
  EXPECT_EQ(pool->Take(), c);
  // Any other block is pushed and handed out first.
  EXPECT_TRUE(pool->Free(a));
  EXPECT_EQ(pool->FreeListLength(), 1u);
  EXPECT_EQ(pool->HighWaterMark(), 3u);
  // With the free list not empty even the last block is pushed.
  EXPECT_TRUE(pool->Free(c));
  EXPECT_EQ(pool->FreeListLength(), 2u);
  // The free list is last in, first out: c was pushed after a and comes back before it.
  EXPECT_EQ(pool->Take(), c);
  EXPECT_EQ(pool->Take(), a);
  // With the free list empty again the mark of 3 decides, so the fourth block of the segment
  // follows.
  EXPECT_EQ(pool->Take(), static_cast<uint8_t*>(a) + 3 * CBlockPool::StrideOf(12));
  delete pool;
}

TEST(BlockPoolTest, AFullSegmentChainsANewOneThatStaysLinkedWhenEmpty) {
  CBlockPool* pool = CBlockPool::Create(8, 4, &Runtime());
  std::vector<void*> blocks;
  // Four blocks fill the first segment and the fifth forces a second one.
  for (int i = 0; i < 5; ++i) blocks.push_back(pool->Take());
  CBlockPool* second = pool->NextSegment();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->HoldsAddress(blocks[4]));
  EXPECT_EQ(second->Capacity(), 4u);
  // The block belongs to the second segment but is released through the first.
  EXPECT_TRUE(pool->Free(blocks[4]));
  EXPECT_EQ(second->InUse(), 0u);
  EXPECT_EQ(pool->NextSegment(), second);
  EXPECT_EQ(pool->Take(), blocks[4]) << "the first segment is full, the second serves";
  delete pool;  // gives both segments back (the leak checker would tell)
}

TEST(BlockPoolTest, ReleasesOfAddressesThatAreNoBlockInUseAreRefused) {
  CBlockPool* pool = CBlockPool::Create(16, 8, &Runtime());
  auto* a = static_cast<uint8_t*>(pool->Take());
  void* b = pool->Take();
  int local = 0;
  EXPECT_FALSE(pool->Free(a + 4)) << "inside a block";
  EXPECT_FALSE(pool->Free(&local)) << "foreign";
  // Two of the 8 blocks are out, so index 5 lies inside the segment but above the mark.
  EXPECT_FALSE(pool->Free(a + 5 * CBlockPool::StrideOf(16))) << "never handed out";
  EXPECT_TRUE(pool->Free(a));
  EXPECT_FALSE(pool->Free(a)) << "second release";
  EXPECT_EQ(pool->FreeListLength(), 1u);
  EXPECT_EQ(pool->InUse(), 1u);
  // The refused releases left the free list sound: a comes back once.
  EXPECT_EQ(pool->Take(), a);
  // Had the second release been accepted, a would be on the list twice and two owners would get
  // the same block here.
  EXPECT_NE(pool->Take(), a);
  EXPECT_TRUE(pool->Free(b));
  delete pool;
}

TEST(BlockPoolTest, OnlyBlocksInUseBelowTheHighWaterMarkAreTakenBack) {
  CBlockPool* pool = CBlockPool::Create(4, 8, &Runtime());
  const uint32_t stride = CBlockPool::StrideOf(4);
  auto* a = static_cast<uint8_t*>(pool->Take());
  auto* b = static_cast<uint8_t*>(pool->Take());
  auto* c = static_cast<uint8_t*>(pool->Take());
  EXPECT_TRUE(pool->Free(c));
  EXPECT_EQ(pool->HighWaterMark(), 2u);
  EXPECT_FALSE(pool->Free(c)) << "above the lowered mark";
  // Index 7 is within the capacity of 8, so a plain range check on the segment would let it
  // through.
  EXPECT_FALSE(pool->Free(a + 7 * stride)) << "the segment's last block, never handed out";
  EXPECT_TRUE(pool->Free(a));
  EXPECT_FALSE(pool->Free(a)) << "on the free list";
  EXPECT_EQ(pool->InUse(), 1u);
  EXPECT_EQ(pool->FreeListLength(), 1u);
  // Handed out again, a block frees whatever its owner wrote into all of it.
  EXPECT_EQ(pool->Take(), a);
  // Filling whole strides with 0xFF and with 0 shows that the record of which blocks are in use
  // does not depend on what a block contains.
  std::memset(a, 0xFF, stride);
  std::memset(b, 0, stride);
  EXPECT_TRUE(pool->Free(a));
  EXPECT_TRUE(pool->Free(b));
  EXPECT_EQ(pool->InUse(), 0u);
  // b was the last block below the mark, but a was already on the free list, so b was pushed as
  // well and the mark stayed at 2. After b and a the next block is index 2, the address of c.
  EXPECT_EQ(pool->Take(), b);
  EXPECT_EQ(pool->Take(), a);
  EXPECT_EQ(pool->Take(), c) << "the mark went down to a";
  delete pool;
}

TEST(BlockPoolTest, ReleaseSegmentsEmptiesTheFirstSegment) {
  CBlockPool* pool = CBlockPool::Create(24, 2, &Runtime());
  void* first = pool->Take();
  pool->Take();
  pool->Take();
  ASSERT_NE(pool->NextSegment(), nullptr);
  // Blocks still in use are not spared: the first segment starts again from its first address, so
  // pointers taken earlier must no longer be used. The pool itself stays usable.
  pool->ReleaseSegments();
  EXPECT_EQ(pool->NextSegment(), nullptr);
  EXPECT_EQ(pool->InUse(), 0u);
  EXPECT_EQ(pool->FreeListLength(), 0u);
  EXPECT_EQ(pool->Take(), first);
  delete pool;
}

TEST(BlockPoolTest, AllocAnswersOnlyForSizesThatFit) {
  CBlockPool* pool = CBlockPool::Create(20, 4, &Runtime());
  CAllocator* owner = nullptr;
  EXPECT_EQ(pool->Alloc(21, &owner), nullptr);
  // The pool reports itself as the owner, so a caller can release the block through the allocator
  // it gets back without knowing that it is a pool.
  void* p = pool->Alloc(20, &owner);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(owner, pool);
  EXPECT_TRUE(owner->Free(p));
  delete pool;
}

TEST(BlockPoolTest, ArenaSegmentsComeFromTheArenaStart) {
  CPoolArena arena(1 << 20);
  CBlockPool* pool = CBlockPool::Create(4, 128, &arena);
  // The pool object lies at the start of its own first segment, so both have the same address.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(pool), arena.Start());
  EXPECT_EQ(pool->Owner(), &arena);
  EXPECT_EQ(arena.Committed(), CBlockPool::SegmentBytes(4, 128));
  // One block more than the capacity of 128 brings the second segment, which follows the first
  // directly in the arena.
  for (int i = 0; i < 129; ++i) pool->Take();
  EXPECT_EQ(reinterpret_cast<uint8_t*>(pool->NextSegment()), arena.Start() + CBlockPool::SegmentBytes(4, 128));
  // This must come before the decommit, because the pool object itself lives in the arena's pages.
  delete pool;
  arena.DecommitAll();
  EXPECT_EQ(arena.Committed(), 0u);
}

using BlockPoolLifetimeTest = EngineHeapTest;

// A pool built during start-up with the manager as parent must not grow into
// the engine heap: its later segments would die at the next reset while the
// pool lives on.
TEST_F(BlockPoolLifetimeTest, AStartUpPoolGrowsInTheRuntimeHeap) {
  // The fixture starts with an engine heap, so it is removed to imitate the time before one
  // exists.
  manager().DestroyHeap();
  CBlockPool* pool = CBlockPool::Create(12, 4, nullptr);
  ASSERT_NE(pool, nullptr);
  EXPECT_FALSE(manager().IsEngineMemory(pool));
  manager().CreateHeap();
  std::vector<uint8_t*> blocks;
  // Ten blocks at 4 per segment need three segments, so two of them are created while the engine
  // heap exists.
  for (int i = 0; i < 10; ++i) blocks.push_back(static_cast<uint8_t*>(pool->Take()));
  for (CBlockPool* s = pool->NextSegment(); s != nullptr; s = s->NextSegment()) {
    EXPECT_FALSE(manager().IsEngineMemory(s));
  }
  manager().ResetHeap();
  for (uint8_t* b : blocks) std::memset(b, 0x77, 12);  // still valid after the reset
  delete pool;
}

TEST_F(BlockPoolLifetimeTest, APoolBuiltAfterTheHeapGrowsInTheEngineHeap) {
  const size_t before = manager().EngineHeap().BlocksInUse();
  CBlockPool* pool = CBlockPool::Create(12, 4, nullptr);
  for (int i = 0; i < 9; ++i) pool->Take();
  EXPECT_TRUE(manager().InEngineHeapRange(pool));
  EXPECT_TRUE(manager().InEngineHeapRange(pool->NextSegment()));
  // Nine blocks need three segments, and each segment takes one block of the engine heap. The pool
  // object adds none, as it sits in the first segment.
  EXPECT_EQ(manager().EngineHeap().BlocksInUse(), before + 3);
  delete pool;
  EXPECT_EQ(manager().EngineHeap().BlocksInUse(), before);
}

}  // namespace
