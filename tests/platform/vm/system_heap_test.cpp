#include "platform/vm/system_heap.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/vm/virtual_memory.h"

namespace {

TEST(SystemHeap, AfterGiveBackLargeBlocksATrimLeavesNoFreeMemoryAtTheHeapsEnd) {
  platform::GiveBackLargeBlocks();
  // Blocks below the large-block size, written, laid one after another at the
  // heap's end; freed from the last, every second release merges more than
  // the trim threshold into the free end, so the last release trims it.
  constexpr size_t kBlock = 100 * 1024;
  constexpr int kBlocks = 8;
  const auto breakBefore = reinterpret_cast<uintptr_t>(sbrk(0));
  std::vector<uint8_t*> blocks;
  for (int i = 0; i < kBlocks; ++i) {
    auto* block = static_cast<uint8_t*>(platform::SystemHeapAlloc(kBlock));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, kBlock);
    blocks.push_back(block);
  }
  const auto breakGrown = reinterpret_cast<uintptr_t>(sbrk(0));
  const bool fromTheBreak = breakGrown > breakBefore;
  const auto lastEnd = reinterpret_cast<uintptr_t>(blocks.back()) + kBlock;
  const bool adjacent = [&] {
    for (int i = 1; i < kBlocks; ++i) {
      const uintptr_t step = reinterpret_cast<uintptr_t>(blocks[i]) - reinterpret_cast<uintptr_t>(blocks[i - 1]);
      if (step < kBlock || step > kBlock + 64) return false;
    }
    return lastEnd <= breakGrown && breakGrown - lastEnd < kBlock;
  }();
  for (int i = kBlocks - 1; i >= 0; --i) platform::SystemHeapFree(blocks[static_cast<size_t>(i)]);
  if (!fromTheBreak) GTEST_SKIP() << "the host's allocator does not grow the program break (sanitiser build)";
  ASSERT_TRUE(adjacent) << "the blocks were expected one after another at the heap's end";

  // Only the partial page and the allocator's own slack stay at the end,
  // not a pad kept for the next growth.
  const struct mallinfo2 info = mallinfo2();
  EXPECT_LT(info.keepcost, 2 * platform::vm::PageSize());
}

}  // namespace
