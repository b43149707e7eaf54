/*
 * Checks how CPlatformMemory picks a heap for a request and finds it again at release. The
 * attribute word, the size, the voice flag and the presence of the private region and the engine
 * heap decide between the private region, the platform heap and the host's allocator. Tests set up
 * that state first, allocate, ask which heap holds the address, then free. The private region does
 * not exist until a test creates it, and the voice flag is shared state outside the hooks object.
 */
#include "core/memory/platform_mem_hooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/memory/memory_manager.h"
#include "core/memory/voice_busy.h"
#include "mem_test_support.h"

namespace {

constexpr uint32_t kVoice = MakePlatformAttributes(kVoiceObjectType, kVoiceAllocatorId);
constexpr uint32_t kOrdinary = MakePlatformAttributes(3, 0x20);

// A fresh set of hooks over a fresh engine heap; the voice flag is cleared.
class PlatformMemTest : public EngineHeapTest {
 protected:
  void TearDown() override {
    // The flag outlives hooks_; left set, it would change where a later test's voice blocks go.
    SetVoiceBusy(false);
    EngineHeapTest::TearDown();
  }
  // GoogleTest builds a new fixture object for each test, so the hooks start without a private
  // region or tracked blocks.
  CPlatformMemory hooks_;
};

TEST(PlatformAttributesTest, FieldsOfTheAttributeWord) {
  EXPECT_EQ(kVoice, 0x00890024u);
  constexpr uint32_t all = MakePlatformAttributes(0x1FFF, 0x8A, true, true);
  // The type 0x1FFF fills the low bits, the id 0x8A sits in bits 16 to 23, and the two flags add
  // 0xC0000000.
  EXPECT_EQ(all, 0xC08A1FFFu);
  EXPECT_EQ(PlatformAttrType(all), 0x1FFFu);
  EXPECT_EQ(PlatformAttrAllocatorId(all), 0x8Au);
}

TEST_F(PlatformMemTest, LargeVoiceBlocksWhileBusyAreTracked) {
  hooks_.CreatePrivateRegion();
  SetVoiceBusy(true);
  // The region exists, yet a busy voice block of this size must bypass it and land in the platform
  // heap. Its size is then compared exactly, not as a lower bound.
  void* p = hooks_.Alloc(2000, kVoice);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(hooks_.InPlatformHeap(p));
  EXPECT_TRUE(hooks_.IsTracked(p));
  EXPECT_EQ(hooks_.Size(p, kVoice), 2000u);
  hooks_.Free(p, kVoice);
  EXPECT_FALSE(hooks_.IsTracked(p));
  EXPECT_EQ(hooks_.TrackedCount(), 0u);
}

TEST_F(PlatformMemTest, RoutingTable) {
  // kSystem has no query of its own: a case expects it by finding the block in neither the private
  // region nor the platform heap.
  enum Where { kPrivate, kPlatformHeap, kSystem };
  struct Case {
    const char* what;
    bool region;
    bool heap;
    bool voiceBusy;
    size_t size;
    uint32_t attributes;
    Where where;
  };
  const Case cases[] = {
      {"voice block under 1024 bytes", true, true, true, 1000, kVoice, kPrivate},
      {"voice block while not busy", true, true, false, 2000, kVoice, kPrivate},
      {"voice block without region", false, true, false, 2000, kVoice, kPlatformHeap},
      {"physical bit", true, true, false, 100, MakePlatformAttributes(5, 0x10, false, true), kSystem},
      {"physical bit, private id", true, true, false, 100, MakePlatformAttributes(5, 0x88, false, true), kPrivate},
      {"physical voice block while busy", true, true, true, 4096, kVoice | kPlatformAttrPhysical, kPlatformHeap},
      {"id 0x88 without region", false, true, false, 64, MakePlatformAttributes(1, 0x88), kPlatformHeap},
      {"id 0x8A with region", true, true, false, 64, MakePlatformAttributes(1, 0x8A), kPrivate},
      {"ordinary", true, true, false, 64, kOrdinary, kPlatformHeap},
      {"before the engine heap", false, false, false, 64, kOrdinary, kSystem},
      {"before the engine heap, private id", true, false, false, 64, MakePlatformAttributes(1, 0x88), kPrivate},
  };
  for (const Case& c : cases) {
    // New hooks for each case, since a region made for one case would otherwise still be there for
    // the next.
    CPlatformMemory hooks;
    if (c.region) hooks.CreatePrivateRegion();
    if (!c.heap) manager().DestroyHeap();
    SetVoiceBusy(c.voiceBusy);
    void* p = hooks.Alloc(c.size, c.attributes);
    ASSERT_NE(p, nullptr) << c.what;
    std::memset(p, 0x3C, c.size);
    EXPECT_EQ(hooks.InPrivateRegion(p), c.where == kPrivate) << c.what;
    EXPECT_EQ(hooks.InPlatformHeap(p), c.where == kPlatformHeap) << c.what;
    EXPECT_FALSE(manager().IsEngineMemory(p)) << c.what;
    // A lower bound, because a heap may round the request up.
    EXPECT_GE(hooks.Size(p, c.attributes), c.size) << c.what;
    hooks.Free(p, c.attributes);  // the system heap's checker sees a wrong free
    SetVoiceBusy(false);
    // Brings the heap back after a case that destroyed it; if it still exists, the call keeps it.
    // It comes after the free, so the block is released in the same state it was made in.
    manager().CreateHeap();
  }
}

TEST_F(PlatformMemTest, AFullPrivateRegionAnswersNull) {
  ASSERT_TRUE(hooks_.CreatePrivateRegion());
  const uint32_t attrs = MakePlatformAttributes(7, 0x8A);
  EXPECT_EQ(hooks_.Alloc(kPrivateRegionBytes, attrs), nullptr) << "not passed on to another heap";
  std::vector<void*> blocks;
  while (void* p = hooks_.Alloc(60000, attrs)) blocks.push_back(p);
  // Three or four blocks of 60000 bytes fit, 180000 to 240000 bytes in total; the loop ends at the
  // first null.
  EXPECT_GE(blocks.size(), 3u);
  EXPECT_LE(blocks.size(), 4u);
  for (void* p : blocks) {
    EXPECT_TRUE(hooks_.InPrivateRegion(p));
    hooks_.Free(p, attrs);
  }
  // Larger than three of the freed blocks together (180000 bytes), so this succeeds only if
  // neighbouring free blocks are joined again.
  EXPECT_NE(hooks_.Alloc(200000, attrs), nullptr);
}

TEST_F(PlatformMemTest, PrivateSizesAreZeroForNullAndFreedBlocks) {
  hooks_.CreatePrivateRegion();
  const uint32_t attrs = MakePlatformAttributes(7, 0x89);
  void* p = hooks_.Alloc(100, attrs);
  // Stays allocated while the size of the freed p is asked for, so the region is not empty at that
  // moment.
  void* keep = hooks_.Alloc(100, attrs);
  EXPECT_GE(hooks_.Size(p, attrs), 100u);
  hooks_.Free(p, attrs);
  EXPECT_EQ(hooks_.Size(p, attrs), 0u);
  EXPECT_EQ(hooks_.Size(nullptr, attrs), 0u);
  hooks_.Free(keep, attrs);
}

TEST_F(PlatformMemTest, ClearBitZeroesReusedMemory) {
  void* dirty = hooks_.Alloc(512, kOrdinary);
  std::memset(dirty, 0xEE, 512);
  hooks_.Free(dirty, kOrdinary);
  auto* p = static_cast<uint8_t*>(hooks_.Alloc(512, kOrdinary | kPlatformAttrClear));
  // Without reuse the zeros below would prove nothing, as the memory might never have held 0xEE.
  ASSERT_EQ(static_cast<void*>(p), dirty) << "the freed chunk is reused";
  for (int i = 0; i < 512; ++i) ASSERT_EQ(p[i], 0) << i;
  hooks_.Free(p, kOrdinary);
}

TEST(PlatformMemHostTest, ClearedRequestsOnTheHostsHeapAreCleared) {
  // Before the engine heap exists, and for physical memory after it, the
  // host's allocator serves: the clear bit still holds there.
  ASSERT_FALSE(CMemoryManager::Get().HeapExists());
  CPlatformMemory hooks;
  // The host's allocator need not hand back the same chunk, so reuse is not asserted; several
  // rounds give it more chances to happen.
  for (int round = 0; round < 4; ++round) {
    auto* dirty = static_cast<uint8_t*>(hooks.Alloc(3000, kOrdinary));
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xEE, 3000);
    hooks.Free(dirty, kOrdinary);
    auto* p = static_cast<uint8_t*>(hooks.Alloc(3000, kOrdinary | kPlatformAttrClear));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(p[i], 0) << round << ":" << i;
    hooks.Free(p, kOrdinary);
  }
}

// Platform components live across changes of application state; their blocks
// must outlive the engine-heap reset, tracked ones included.
TEST_F(PlatformMemTest, PlatformBlocksSurviveTheHeapReset) {
  // Busy and 4000 bytes make the first block a tracked one; the ordinary block beside it covers
  // the untracked path.
  SetVoiceBusy(true);
  auto* voice = static_cast<uint8_t*>(hooks_.Alloc(4000, kVoice));
  auto* session = static_cast<uint8_t*>(hooks_.Alloc(3000, kOrdinary));
  std::memset(voice, 1, 4000);
  std::memset(session, 2, 3000);
  manager().ResetHeap();
  void* levelBlock = MemAlloc(3000);  // the new heap generation reuses its range
  std::memset(levelBlock, 9, 3000);
  // The fills 1, 2 and 9 differ, so a level block laid over either one would show up here.
  EXPECT_EQ(voice[3999], 1);
  EXPECT_EQ(session[2999], 2);
  EXPECT_EQ(hooks_.Size(voice, kVoice), 4000u);
  EXPECT_TRUE(hooks_.IsTracked(voice));
  hooks_.Free(voice, kVoice);
  hooks_.Free(session, kOrdinary);
  EXPECT_EQ(hooks_.TrackedCount(), 0u);
  MemFree(levelBlock);
}

// A block keeps going back to the heap that made it, whatever the routing says
// at its release.
TEST_F(PlatformMemTest, ReleasesGoToTheOwningHeap) {
  manager().DestroyHeap();
  void* early = hooks_.Alloc(256, kOrdinary);  // the host's allocator
  manager().CreateHeap();
  void* beforeRegion = hooks_.Alloc(256, MakePlatformAttributes(1, 0x88));  // platform heap
  hooks_.CreatePrivateRegion();
  EXPECT_TRUE(hooks_.InPlatformHeap(beforeRegion));
  hooks_.Free(early, kOrdinary);
  // With the region in place, these attributes would now route to it, but the block lies in the
  // platform heap: the release has to go by the address.
  hooks_.Free(beforeRegion, MakePlatformAttributes(1, 0x88));
  EXPECT_EQ(hooks_.Size(beforeRegion, kOrdinary), 0u) << "freed in the platform heap";
}

TEST_F(PlatformMemTest, CodecUsesThePrivateHeapOnceItExists) {
  void* before = hooks_.CodecAlloc(128);
  EXPECT_FALSE(hooks_.InPrivateRegion(before));
  hooks_.CreatePrivateRegion();
  void* after = hooks_.CodecAlloc(128);
  EXPECT_TRUE(hooks_.InPrivateRegion(after));
  // CodecFree gets no attributes, so the pointer alone must tell the two heaps apart.
  hooks_.CodecFree(before);
  hooks_.CodecFree(after);
  EXPECT_EQ(hooks_.Size(after, 0), 0u);
}

TEST_F(PlatformMemTest, TheProcessHooksServeThePlatformThreadsTogether) {
  // From here the test uses the process-wide hooks, not hooks_, so the region must be created
  // there before the threads start.
  CreatePrivateHeapRegion();
  SetVoiceBusy(true);
  auto worker = [](int seed) {
    const uint32_t kinds[] = {kVoice, kOrdinary, MakePlatformAttributes(2, 0x88)};
    std::vector<std::pair<uint8_t*, size_t>> live;
    for (int i = 0; i < 2000; ++i) {
      const uint32_t attrs = kinds[(i + seed) % 3];
      // Sizes run from 900 to 2399, putting voice blocks on both sides of 1024 bytes. With seed 1,
      // i = 2 asks for 975 bytes and i = 5 for 1086, both as voice.
      const size_t size = 900 + static_cast<size_t>((i * 37 + seed) % 1500);
      auto* p = static_cast<uint8_t*>(PlatformMemAlloc(size, attrs));
      if (p == nullptr) continue;  // the private heap may be full
      std::memset(p, seed, size);
      live.emplace_back(p, size);
      // A ninth live block pushes out the oldest, so blocks of the threads overlap in time and a
      // foreign write shows as a byte other than the seed.
      if (live.size() > 8) {
        auto [q, n] = live.front();
        for (size_t k = 0; k < n; ++k) ASSERT_EQ(q[k], static_cast<uint8_t>(seed));
        // Released as voice whichever kind it was allocated as, so the attributes cannot be what
        // finds the heap.
        PlatformMemFree(q, kVoice);
        live.erase(live.begin());
      }
    }
    for (auto [q, n] : live) PlatformMemFree(q, kVoice);
  };
  std::vector<std::thread> threads;
  for (int t = 1; t <= 4; ++t) threads.emplace_back(worker, t);
  // The joins must come first: the count is zero only after the workers have freed their remaining
  // blocks.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(PlatformMemory().TrackedCount(), 0u);
}

}  // namespace
