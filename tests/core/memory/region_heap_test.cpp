#include "core/memory/region_heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/vm/virtual_memory.h"

namespace {

// A heap over a reserved range of its own, committed as it grows.
class RegionHeapTest : public ::testing::Test {
 protected:
  static constexpr size_t kReserve = 16u << 20;
  void SetUp() override {
    base_ = platform::vm::Reserve(kReserve);
    ASSERT_NE(base_, nullptr);
    ASSERT_TRUE(heap_.Init(base_, kReserve, true));
  }
  void TearDown() override { platform::vm::Release(base_, kReserve); }

  void* base_ = nullptr;
  CRegionHeap heap_;
};

TEST_F(RegionHeapTest, BlocksAreAlignedAndReportTheirSize) {
  for (size_t size : {0u, 1u, 15u, 16u, 17u, 53u, 1000u, 70000u}) {
    void* p = heap_.Alloc(size);
    ASSERT_NE(p, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
    EXPECT_EQ(heap_.BlockSize(p), size);
    EXPECT_GE(heap_.UsableSize(p), size);
    std::memset(p, 0x5A, size);
  }
  EXPECT_EQ(heap_.BlocksInUse(), 8u);
}

TEST_F(RegionHeapTest, AddressesThatAreNoLiveBlockAreRefused) {
  auto* p = static_cast<uint8_t*>(heap_.Alloc(100));
  void* q = heap_.Alloc(100);
  int local = 0;
  const void* cases[] = {nullptr, &local, p + 16, p + 1, p - 16, static_cast<uint8_t*>(base_) + 8,
                         p + (1u << 20)};
  for (const void* address : cases) {
    EXPECT_EQ(heap_.BlockSize(address), CRegionHeap::kUnknownSize) << address;
    EXPECT_EQ(heap_.UsableSize(address), 0u) << address;
    EXPECT_FALSE(heap_.Free(const_cast<void*>(address))) << address;
  }
  EXPECT_TRUE(heap_.Free(p));
  EXPECT_FALSE(heap_.Free(p)) << "a second free is refused";
  EXPECT_EQ(heap_.BlockSize(p), CRegionHeap::kUnknownSize);
  EXPECT_EQ(heap_.BlockSize(q), 100u);
  EXPECT_EQ(heap_.BlocksInUse(), 1u);
}

TEST_F(RegionHeapTest, FreedNeighboursMergeAndGoBackToTheTop) {
  void* a = heap_.Alloc(200);
  void* b = heap_.Alloc(300);
  void* c = heap_.Alloc(400);
  void* guard = heap_.Alloc(16);
  heap_.Free(a);
  heap_.Free(c);
  heap_.Free(b);  // merges with both sides
  // The three chunks form one free chunk that serves a request of their sum.
  void* big = heap_.Alloc(200 + 300 + 400 + 2 * 16);
  EXPECT_EQ(big, a);
  heap_.Free(big);
  heap_.Free(guard);  // everything goes back to the top
  EXPECT_EQ(heap_.BlocksInUse(), 0u);
  EXPECT_EQ(heap_.BytesInUse(), 0u);
  EXPECT_EQ(heap_.Alloc(5000), a) << "the top starts at the range again";
}

TEST_F(RegionHeapTest, ResetDropsEveryBlockAndStartsAtTheBeginning) {
  void* first = heap_.Alloc(64);
  for (int i = 0; i < 100; ++i) heap_.Alloc(3000);
  heap_.Reset();
  EXPECT_EQ(heap_.BlocksInUse(), 0u);
  EXPECT_EQ(heap_.BlockSize(first), CRegionHeap::kUnknownSize);
  void* again = heap_.Alloc(64);
  EXPECT_EQ(again, first);
  std::memset(again, 1, 64);  // recommitted after the reset
}

// Random allocations and frees, checking that no block overwrites another.
void RunRandomTraffic(CRegionHeap& heap) {
  std::mt19937 rng(1234);
  struct Live {
    uint8_t* p;
    size_t size;
    uint8_t fill;
  };
  std::vector<Live> live;
  for (int step = 0; step < 20000; ++step) {
    if (live.empty() || live.size() < 500 || rng() % 2 != 0) {
      const size_t size = rng() % 4 == 0 ? rng() % 20000 : rng() % 300;
      auto* p = static_cast<uint8_t*>(heap.Alloc(size));
      ASSERT_NE(p, nullptr);
      const auto fill = static_cast<uint8_t>(rng());
      std::memset(p, fill, size);
      live.push_back({p, size, fill});
    } else {
      const size_t i = rng() % live.size();
      for (size_t k = 0; k < live[i].size; ++k) ASSERT_EQ(live[i].p[k], live[i].fill) << "block overwritten";
      ASSERT_TRUE(heap.Free(live[i].p));
      live[i] = live.back();
      live.pop_back();
    }
  }
  EXPECT_EQ(heap.BlocksInUse(), live.size());
  for (const Live& l : live) {
    for (size_t k = 0; k < l.size; ++k) ASSERT_EQ(l.p[k], l.fill);
    ASSERT_TRUE(heap.Free(l.p));
  }
  EXPECT_EQ(heap.BytesInUse(), 0u);
}

TEST_F(RegionHeapTest, RandomTrafficKeepsBlocksApart) { RunRandomTraffic(heap_); }

TEST_F(RegionHeapTest, RandomTrafficKeepsBlocksApartWithQuickLists) {
  void* start = heap_.Alloc(16);
  heap_.Free(start);
  heap_.SetQuickLists(true);
  RunRandomTraffic(heap_);
  heap_.SetQuickLists(false);
  EXPECT_EQ(heap_.QuickChunks(), 0u);
  EXPECT_EQ(heap_.Alloc(5000), start) << "turning the lists off merged everything back to the top";
}

TEST_F(RegionHeapTest, QuickListsReuseBySizeAndMergeBeforeTheHeapGrows) {
  heap_.SetQuickLists(true);
  void* a = heap_.Alloc(100);
  void* b = heap_.Alloc(100);
  void* guard = heap_.Alloc(16);
  ASSERT_TRUE(heap_.Free(a));
  EXPECT_EQ(heap_.QuickChunks(), 1u);
  EXPECT_EQ(heap_.BlocksInUse(), 2u);
  EXPECT_EQ(heap_.BlockSize(a), CRegionHeap::kUnknownSize) << "a waiting chunk is no live block";
  EXPECT_FALSE(heap_.Free(a)) << "a second free is refused";
  EXPECT_EQ(heap_.Alloc(100), a) << "the next request of its size takes it";
  EXPECT_EQ(heap_.BlockSize(a), 100u);
  EXPECT_EQ(heap_.QuickChunks(), 0u);

  ASSERT_TRUE(heap_.Free(a));
  ASSERT_TRUE(heap_.Free(b));
  EXPECT_EQ(heap_.QuickChunks(), 2u);
  // Nothing on its list or in the bins: the waiting chunks merge first, and
  // their sum serves the request instead of the top.
  void* both = heap_.Alloc(100 + 100 + 16);
  EXPECT_EQ(both, a);
  EXPECT_EQ(heap_.QuickChunks(), 0u);
  heap_.Free(both);
  heap_.Free(guard);
  heap_.SetQuickLists(false);
  EXPECT_EQ(heap_.BytesInUse(), 0u);
  EXPECT_EQ(heap_.Alloc(5000), a) << "everything went back to the top";
  heap_.Reset();
  EXPECT_EQ(heap_.QuickChunks(), 0u);
}

TEST_F(RegionHeapTest, ALargerWaitingChunkIsSplitBeforeAnyMerge) {
  heap_.SetQuickLists(true);
  auto* a = static_cast<uint8_t*>(heap_.Alloc(200));  // a 224-byte chunk
  void* b = heap_.Alloc(100);
  ASSERT_TRUE(heap_.Free(a));
  // Nothing of its size waits and the bins are empty: the larger waiting
  // chunk serves, and its rest waits on the list of its own size.
  EXPECT_EQ(heap_.Alloc(100), a);
  EXPECT_EQ(heap_.BlockSize(a), 100u);
  EXPECT_EQ(heap_.QuickChunks(), 1u);
  EXPECT_EQ(heap_.Alloc(80), a + 128) << "the 96-byte rest";
  EXPECT_EQ(heap_.QuickChunks(), 0u);
  EXPECT_EQ(heap_.BlocksInUse(), 3u);
  ASSERT_TRUE(heap_.Free(a + 128));
  ASSERT_TRUE(heap_.Free(a));
  ASSERT_TRUE(heap_.Free(b));
  heap_.SetQuickLists(false);
  EXPECT_EQ(heap_.BytesInUse(), 0u);
  EXPECT_EQ(heap_.Alloc(5000), a) << "the split parts merged back to the top";
}

TEST_F(RegionHeapTest, TheTopServesARequestNothingFitsWhileFewChunksWait) {
  heap_.SetQuickLists(true);
  std::vector<void*> live;
  for (int i = 0; i < 8; ++i) live.push_back(heap_.Alloc(100));  // 8 x 128 bytes in use
  void* x = heap_.Alloc(200);                                    // a 224-byte chunk
  ASSERT_TRUE(heap_.Free(x));
  EXPECT_EQ(heap_.WaitingBytes(), 224u);
  // 224 waiting bytes against 1024 in use: within a quarter, so the request
  // takes the top and leaves the waiting chunk whole.
  const size_t grown = heap_.GrownBytes();
  void* y = heap_.Alloc(60);
  EXPECT_NE(y, x);
  EXPECT_EQ(heap_.GrownBytes(), grown + 80);
  EXPECT_EQ(heap_.QuickChunks(), 1u);
  EXPECT_EQ(heap_.WaitingBytes(), 224u);
  EXPECT_EQ(heap_.Alloc(200), x) << "the waiting chunk still serves its own size";
  EXPECT_EQ(heap_.WaitingBytes(), 0u);
}

TEST_F(RegionHeapTest, PastAQuarterOfTheBytesInUseAWaitingChunkIsSplitInstead) {
  heap_.SetQuickLists(true);
  std::vector<void*> live;
  for (int i = 0; i < 3; ++i) live.push_back(heap_.Alloc(100));  // 3 x 128 bytes in use
  auto* x = static_cast<uint8_t*>(heap_.Alloc(200));             // a 224-byte chunk
  ASSERT_TRUE(heap_.Free(x));
  // 224 waiting bytes against 384 in use: more than a quarter.
  const size_t grown = heap_.GrownBytes();
  EXPECT_EQ(heap_.Alloc(60), x);
  EXPECT_EQ(heap_.GrownBytes(), grown) << "the heap did not grow";
  EXPECT_EQ(heap_.WaitingBytes(), 224u - 80u) << "the rest waits";
  // 144 waiting against 464 in use: still more than a quarter.
  EXPECT_EQ(heap_.Alloc(100), x + 80) << "the 144-byte rest serves the next request that fits it";
  EXPECT_EQ(heap_.WaitingBytes(), 0u) << "a 16-byte rest is no chunk and stays with the block";
  EXPECT_EQ(heap_.GrownBytes(), grown);
}

// Phases of random sizes with the quick lists on: the heap grows for a request
// only while the waiting chunks hold at most a quarter of the bytes in use, or
// after they were all merged because nothing else could serve.
TEST_F(RegionHeapTest, WaitingChunksGrowTheHeapByAQuarterOfTheBytesInUseAtMost) {
  heap_.SetQuickLists(true);
  std::mt19937 rng(77);
  std::vector<void*> live;
  for (int phase = 0; phase < 8; ++phase) {
    const size_t lo = 1 + rng() % 400;
    const size_t span = 1 + rng() % 500;
    for (int step = 0; step < 4000; ++step) {
      if (live.size() < 300 || rng() % 2 == 0) {
        const size_t waiting = heap_.WaitingBytes();
        const size_t inUse = heap_.BytesInUse();
        const size_t grown = heap_.GrownBytes();
        void* p = heap_.Alloc(lo + rng() % span);
        ASSERT_NE(p, nullptr);
        live.push_back(p);
        if (heap_.GrownBytes() > grown) {
          ASSERT_TRUE(waiting <= inUse / 4 || heap_.QuickChunks() == 0)
              << "grew with " << waiting << " bytes waiting and " << inUse << " in use";
        }
      } else {
        const size_t i = rng() % live.size();
        ASSERT_TRUE(heap_.Free(live[i]));
        live[i] = live.back();
        live.pop_back();
      }
    }
    // Between phases most blocks go, and their chunks wait.
    while (live.size() > 20) {
      ASSERT_TRUE(heap_.Free(live.back()));
      live.pop_back();
    }
  }
  for (void* p : live) ASSERT_TRUE(heap_.Free(p));
  EXPECT_EQ(heap_.BytesInUse(), 0u);
  heap_.SetQuickLists(false);
  EXPECT_EQ(heap_.WaitingBytes(), 0u);
  EXPECT_EQ(heap_.GrownBytes(), 0u) << "everything merged back to the top";
}

TEST_F(RegionHeapTest, ZeroFromFollowsTheHighestTopUntilAReset) {
  const uint8_t* area = heap_.ZeroFrom();
  void* low = heap_.Alloc(1000);
  void* high = heap_.Alloc(50000);
  const uint8_t* reached = heap_.ZeroFrom();
  EXPECT_GE(reached, static_cast<const uint8_t*>(high) + 50000);
  ASSERT_TRUE(heap_.Free(high));
  EXPECT_EQ(heap_.ZeroFrom(), reached) << "the top came down; the memory above it was written";
  EXPECT_LT(static_cast<const uint8_t*>(heap_.Alloc(100)) + 100, reached);
  ASSERT_TRUE(heap_.Free(low));
  heap_.Reset();
  EXPECT_EQ(heap_.ZeroFrom(), area) << "a reset gives every page back";
}

TEST(RegionHeapFixedTest, AHeapOverGivenMemoryNeverClaimsItReadsZero) {
  // Memory handed in may hold anything, before and after a reset: no part of
  // the area is said to read zero.
  constexpr size_t kBytes = 0x10000;
  alignas(16) static uint8_t region[kBytes];
  CRegionHeap heap;
  ASSERT_TRUE(heap.Init(region, kBytes, false));
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(heap.Contains(heap.ZeroFrom()));
    EXPECT_TRUE(heap.Contains(heap.ZeroFrom() - 1));
    ASSERT_NE(heap.Alloc(5000), nullptr);
    EXPECT_FALSE(heap.Contains(heap.ZeroFrom()));
    heap.Reset();
  }
}

TEST(RegionHeapFixedTest, AFullTopFallsBackToTheWaitingChunks) {
  constexpr size_t kBytes = 0x40000;
  alignas(16) static uint8_t region[kBytes];
  CRegionHeap heap;
  ASSERT_TRUE(heap.Init(region, kBytes, false));
  heap.SetQuickLists(true);
  std::vector<void*> blocks;
  while (void* p = heap.Alloc(500)) blocks.push_back(p);
  while (void* p = heap.Alloc(16)) blocks.push_back(p);
  // One waiting chunk is far below a quarter of the bytes in use, but the
  // top has no room left: the waiting chunk serves.
  ASSERT_TRUE(heap.Free(blocks[3]));
  EXPECT_EQ(heap.Alloc(100), blocks[3]);
  EXPECT_EQ(heap.Alloc(300), static_cast<uint8_t*>(blocks[3]) + 128) << "and so does its rest";
}

TEST(RegionHeapFixedTest, AFullRegionWithWaitingChunksStillServesLargeRequests) {
  constexpr size_t kBytes = 0x40000;
  alignas(16) static uint8_t region[kBytes];
  CRegionHeap heap;
  ASSERT_TRUE(heap.Init(region, kBytes, false));
  heap.SetQuickLists(true);
  std::vector<void*> blocks;
  while (void* p = heap.Alloc(500)) blocks.push_back(p);
  for (void* p : blocks) EXPECT_TRUE(heap.Free(p));
  EXPECT_EQ(heap.QuickChunks(), blocks.size());
  EXPECT_NE(heap.Alloc(200000), nullptr) << "waiting chunks merge back";
  EXPECT_EQ(heap.QuickChunks(), 0u);
}

TEST(RegionHeapFixedTest, AFullRegionAnswersNull) {
  constexpr size_t kBytes = 0x40000;
  alignas(16) static uint8_t region[kBytes];
  CRegionHeap heap;
  ASSERT_TRUE(heap.Init(region, kBytes, false));
  EXPECT_EQ(heap.Alloc(kBytes), nullptr);
  std::vector<void*> blocks;
  while (void* p = heap.Alloc(10000)) blocks.push_back(p);
  EXPECT_GE(blocks.size(), 25u);
  EXPECT_LE(blocks.size(), kBytes / 10000);
  for (void* p : blocks) EXPECT_TRUE(heap.Free(p));
  EXPECT_NE(heap.Alloc(200000), nullptr) << "freed space merges back";
}

TEST(RegionHeapFixedTest, InitRefusesUnusableRanges) {
  alignas(16) static uint8_t small[64];
  CRegionHeap heap;
  EXPECT_FALSE(heap.Init(nullptr, 4096, false));
  EXPECT_FALSE(heap.Init(small + 8, 48, false));
  EXPECT_FALSE(heap.Init(small, sizeof small, false));
  EXPECT_EQ(heap.Alloc(1), nullptr);
}

}  // namespace
