/*
 * Checks that MemAllocZeroed returns zeroed memory even over blocks written earlier, without
 * touching fresh pages at the heap's top to do so. Tests typically dirty and free a block,
 * allocate over it and scan the result byte by byte, while mincore tells whether fresh pages were
 * touched. The fixture tests run on a new engine heap; the last one needs the phase before that
 * heap exists.
 */
#include "core/memory/mem_alloc_zeroed.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "mem_test_support.h"
#include "platform/vm/virtual_memory.h"

namespace {

using MemAllocZeroedTest = EngineHeapTest;

bool ReadsZero(const void* block, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(block);
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// Whole pages inside [block, block + size) that the host holds for the process.
size_t ResidentPagesInside(const void* block, size_t size) {
  const uintptr_t page = platform::vm::PageSize();
  const uintptr_t a = reinterpret_cast<uintptr_t>(block);
  // Begin rounds up and end rounds down, so partly covered pages drop out; the masks need a
  // power-of-two page size. With 4096-byte pages, 0x3000 bytes at 0x10010 give 0x11000 to 0x13000,
  // two pages.
  const uintptr_t begin = (a + page - 1) & ~(page - 1), end = (a + size) & ~(page - 1);
  if (end <= begin) return 0;
  std::vector<unsigned char> flags((end - begin) / page);
  // A failed mincore yields the largest size_t, so a test expecting 0 fails instead of passing by
  // mistake.
  if (mincore(reinterpret_cast<void*>(begin), end - begin, flags.data()) != 0) return ~size_t{0};
  size_t resident = 0;
  for (unsigned char f : flags) resident += f & 1;
  return resident;
}

// A block of `size` bytes written with a non-zero byte, then freed: its
// memory is handed out again dirty.
void FreeDirty(size_t size) {
  void* p = MemAlloc(size);
  std::memset(p, 0xA7, size);
  MemFree(p);
}

TEST_F(MemAllocZeroedTest, EveryBlockReadsZeroWhateverTheMemoryHeldBefore) {
  constexpr size_t kLarge = 256 * 1024;
  struct Case {
    const char* what;
    std::function<void()> before;
    size_t size;
  };
  const Case cases[] = {
      {"fresh top of a new heap", [] {}, kLarge},
      {"a freed dirty block of the same size", [] { FreeDirty(kLarge); }, kLarge},
      {"a freed dirty block in the middle of the heap",
       [] {
         void* below = MemAlloc(4096);
         FreeDirty(kLarge);
         void* above = MemAlloc(4096);
         (void)below;
         (void)above;
       },
       kLarge / 2},
      {"partly over memory written before, partly fresh", [] { FreeDirty(kLarge); }, 3 * kLarge},
      {"a pool block written before", [] { FreeDirty(24); }, 24},
      {"a small headed block written before", [] { FreeDirty(100); }, 100},
      {"dirty memory given back by a reset",
       [] {
         FreeDirty(kLarge);
         CMemoryManager::Get().ResetHeap();
       },
       kLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops blocks an earlier case left allocated, such as below and above, so they cannot shape
    // this one.
    manager().ResetHeap();
    c.before();
    void* block = MemAllocZeroed(c.size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    EXPECT_TRUE(ReadsZero(block, c.size));
    MemFree(block);
  }
}

TEST_F(MemAllocZeroedTest, FreshPagesAtTheTopAreLeftUntouched) {
  constexpr size_t kBytes = 1u << 20;
  void* block = MemAllocZeroed(kBytes);
  ASSERT_NE(block, nullptr);
  // Residency is counted before ReadsZero, since reading the block touches its pages.
  EXPECT_EQ(ResidentPagesInside(block, kBytes), 0u);
  EXPECT_TRUE(ReadsZero(block, kBytes));
  MemFree(block);
}

TEST_F(MemAllocZeroedTest, MemoryBelowTheHighestTopIsCleared) {
  // The top comes down when a block at the top is freed; the memory it held
  // must still be cleared for the next block that takes it.
  constexpr size_t kBytes = 64 * 1024;
  void* first = MemAlloc(kBytes);
  std::memset(first, 0xEE, kBytes);
  MemFree(first);
  // The lower 64 KB are the dirty bytes just freed and the upper 64 KB lie beyond them; the
  // address check proves the overlap.
  void* again = MemAllocZeroed(2 * kBytes);
  ASSERT_EQ(again, first);
  EXPECT_TRUE(ReadsZero(again, 2 * kBytes));
  MemFree(again);
}

// No fixture here, because EngineHeapTest creates the heap in SetUp.
TEST(MemAllocZeroedRuntimePhaseTest, BeforeTheHeapTheRuntimeHeapBlockIsCleared) {
  ASSERT_FALSE(CMemoryManager::Get().HeapExists());
  FreeDirty(5000);
  void* block = MemAllocZeroed(5000);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(ReadsZero(block, 5000));
  MemFree(block);
}

}  // namespace
