#include "core/math/scratch_allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/memory/memory_manager.h"

#include "core/math/growable_array.h"
#include "core/math/scratch_array.h"

namespace {

TEST(StackAllocator, LastInFirstOut) {
  CStackAllocator stack(16384);
  EXPECT_EQ(stack.Alloc(16385), nullptr);  // beyond the capacity
  EXPECT_EQ(stack.Used(), 0);
  auto* a = static_cast<uint8_t*>(stack.Alloc(100));
  auto* b = static_cast<uint8_t*>(stack.Alloc(60));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(b, a + 100);
  EXPECT_EQ(stack.Used(), 160);
  stack.Free(b, 60);
  EXPECT_EQ(stack.Used(), 100);  // back to the count before b
  EXPECT_EQ(stack.Alloc(16284), a + 100);
  EXPECT_EQ(stack.Alloc(1), nullptr);  // exactly full
  stack.Free(nullptr, 99999);          // an over-release empties rather than underflows
  EXPECT_EQ(stack.Used(), 0);
}

TEST(ScratchStack, ItsBlockSurvivesEveryHeapReset) {
  // The program-wide stack exists before the entry and whatever the first
  // use: its block never lies in memory that a state change throws away.
  CMemoryManager& memory = CMemoryManager::Get();
  ASSERT_FALSE(memory.HeapExists());
  memory.CreateHeap();
  CStackAllocator& stack = ScratchStack();
  ASSERT_EQ(stack.Capacity(), kScratchStackBytes);
  auto* block = static_cast<uint8_t*>(stack.Alloc(kScratchStackBytes));
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(memory.IsEngineMemory(block));
  memory.ResetHeap();
  // Blocks of the new heap and the whole stack are written; under
  // AddressSanitizer any overlap or freed block would show.
  std::vector<void*> blocks;
  for (int i = 0; i < 64; ++i) {
    blocks.push_back(MemAlloc(256));
    std::memset(blocks.back(), 0x11, 256);
  }
  std::memset(block, 0x22, kScratchStackBytes);
  for (void* b : blocks) {
    EXPECT_EQ(static_cast<uint8_t*>(b)[255], 0x11);
    MemFree(b);
  }
  stack.Free(block, kScratchStackBytes);
  EXPECT_EQ(stack.Used(), 0);
  memory.DestroyHeap();
}

TEST(ScratchArray, FallsBackToTheHeapWhenTheStackIsFull) {
  CStackAllocator stack(64);
  CScratchArray<uint32_t> small(&stack);
  CScratchArray<uint32_t> large(&stack);
  ASSERT_TRUE(small.SetSize(8));
  EXPECT_FALSE(small.OnHeap());
  EXPECT_EQ(stack.Used(), 32);
  ASSERT_TRUE(large.SetSize(100));  // 400 bytes do not fit the 32 left
  EXPECT_TRUE(large.OnHeap());
  for (int i = 0; i < 100; ++i) large[i] = static_cast<uint32_t>(i);
  EXPECT_EQ(large[99], 99u);
  EXPECT_EQ(stack.Used(), 32);
  large.Release();
  small.Release();
  EXPECT_EQ(stack.Used(), 0);
  EXPECT_FALSE(small.SetSize(-1));
}

TEST(VirtualBumpAllocator, CommitsAsItGrowsAndRefusesBeyondItsRange) {
  CVirtualBumpAllocator bump(1);
  ASSERT_EQ(bump.Reserved(), size_t{1} << 20);
  auto* a = static_cast<uint8_t*>(bump.Alloc(5000));
  auto* b = static_cast<uint8_t*>(bump.Alloc(10000));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(b, a + 5000);
  std::memset(a, 0x5A, 15000);  // the whole used range is writable
  EXPECT_EQ(bump.Alloc((size_t{1} << 20) - 15000 + 1), nullptr);
  EXPECT_EQ(bump.Used(), 15000u);
  bump.Reset();
  EXPECT_EQ(bump.Used(), 0u);
  auto* c = static_cast<uint8_t*>(bump.Alloc(16));
  ASSERT_EQ(c, a);
  EXPECT_EQ(c[0], 0);  // decommitted pages come back cleared
}

TEST(GrowArray, RoundsTo512AndShrinks) {
  CGrowArray<uint32_t> a;
  ASSERT_TRUE(a.SetCount(3));
  EXPECT_EQ(a.Capacity(), 512);
  EXPECT_EQ(a[2], 0u);
  a[1] = 7;
  ASSERT_TRUE(a.SetCount(1500));
  EXPECT_EQ(a.Capacity(), 1536);
  EXPECT_EQ(a[1], 7u);
  ASSERT_TRUE(a.SetCount(10));  // a smaller count keeps the block
  EXPECT_EQ(a.Capacity(), 1536);
  a.Shrink(10);
  EXPECT_EQ(a.Capacity(), 512);
  EXPECT_EQ(a[1], 7u);
  EXPECT_FALSE(a.Reserve(-1));
  EXPECT_FALSE(a.Reserve(CGrowArray<uint32_t>::kMaxElements + 1));
}

}  // namespace
