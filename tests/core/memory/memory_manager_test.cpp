#include "core/memory/memory_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory/context_table.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "mem_test_support.h"

namespace {

using MemAllocTest = EngineHeapTest;

MemBlockHeader* HeaderOf(void* p) { return static_cast<MemBlockHeader*>(p) - 1; }

TEST(MemRuntimePhaseTest, BeforeTheHeapBlocksComeFromTheRuntimeHeap) {
  CMemoryManager& m = CMemoryManager::Get();
  ASSERT_FALSE(m.HeapExists());
  for (size_t size : {0u, 4u, 37u, 5000u}) {
    void* p = MemAlloc(size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_FALSE(m.IsEngineMemory(p));
    std::memset(p, 0xAB, size);
    MemFree(p);  // the runtime heap takes it (the address checker would tell)
  }
}

TEST_F(MemAllocTest, SizesPickPoolsOrTheHeadedEngineHeap) {
  struct Case {
    size_t size;
    int poolClass;  // -1: headed engine-heap block
  };
  const Case cases[] = {{0, 0}, {1, 0}, {4, 0}, {5, 1}, {12, 2}, {33, 8}, {36, 8}, {37, -1}, {64, -1}, {100000, -1}};
  for (const Case& c : cases) {
    void* p = MemAlloc(c.size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << c.size;
    if (c.poolClass >= 0) {
      CBlockPool* pool = manager().ClassPool(c.poolClass);
      ASSERT_NE(pool, nullptr) << c.size;
      EXPECT_TRUE(pool->HoldsAddress(p)) << c.size;
      EXPECT_EQ(pool->BlockSize(), 4u * (c.poolClass + 1));
    } else {
      EXPECT_TRUE(manager().InEngineHeapRange(p)) << c.size;
      EXPECT_EQ(manager().EngineHeap().BlockSize(HeaderOf(p)), c.size + 16) << c.size;
    }
  }
}

TEST_F(MemAllocTest, HeaderNamesTheDefaultAllocatorAndChecks) {
  auto* p = MemAlloc(37);
  const MemBlockHeader* h = HeaderOf(p);
  const auto address = reinterpret_cast<uintptr_t>(h);
  EXPECT_EQ(h->size, 37u);
  CHeapAllocator* owner = manager().AllocatorOfOwnerWord(h->owner);
  ASSERT_EQ(owner, &manager().DefaultAllocator());
  EXPECT_EQ(owner->Tag(), CrcStringConst("default"));
  EXPECT_EQ(owner->Tag(), 0x8F651465u);
  EXPECT_EQ(h->check, h->owner ^ static_cast<uint32_t>(address) ^ 37u ^ 0xC0DECAFEu);
  // Inline copies for a fixed size fold the size into the constant.
  auto* q = MemAlloc(64);
  const MemBlockHeader* hq = HeaderOf(q);
  EXPECT_EQ(hq->check, hq->owner ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hq)) ^ 0xC0DECABEu);
  MemFree(p);
  MemFree(q);
  EXPECT_EQ(manager().EngineHeap().BlocksInUse(), 0u);
}

TEST_F(MemAllocTest, NullAndSecondReleasesDoNothing) {
  MemFree(nullptr);
  void* p = MemAlloc(100);
  void* other = MemAlloc(100);
  MemFree(p);
  const size_t live = manager().EngineHeap().BlocksInUse();
  MemFree(p);
  EXPECT_EQ(manager().EngineHeap().BlocksInUse(), live);
  EXPECT_EQ(manager().EngineHeap().BlockSize(HeaderOf(other)), 116u);
  void* small = MemAlloc(8);
  void* smallOther = MemAlloc(8);
  MemFree(small);
  MemFree(small);
  EXPECT_EQ(manager().ClassPool(1)->InUse(), 1u);
  EXPECT_EQ(MemAlloc(8), small) << "the block is on the free list once";
  EXPECT_NE(MemAlloc(8), small);
  MemFree(smallOther);
  MemFree(other);
}

TEST_F(MemAllocTest, DamagedHeadersAreNotTrusted) {
  struct Case {
    const char* what;
    int word;
    uint32_t flip;
  };
  const Case cases[] = {{"check", 0, 1}, {"owner", 1, 0x40}, {"size", 2, 0x10}, {"size to zero", 2, 100}};
  for (const Case& c : cases) {
    void* p = MemAlloc(100);
    auto* words = reinterpret_cast<uint32_t*>(HeaderOf(p));
    words[c.word] ^= c.flip;
    const size_t live = manager().EngineHeap().BlocksInUse();
    MemFree(p);
    EXPECT_EQ(manager().EngineHeap().BlocksInUse(), live) << c.what;
    words[c.word] ^= c.flip;  // repaired, it frees normally
    MemFree(p);
    EXPECT_EQ(manager().EngineHeap().BlocksInUse(), live - 1) << c.what;
  }
}

TEST_F(MemAllocTest, AForgedHeaderIsNeverReadAsOne) {
  // Inside an engine-heap block: a header that checks, in front of an address
  // that is no block of the heap.
  auto* block = static_cast<uint8_t*>(MemAlloc(256));
  auto* fake = reinterpret_cast<MemBlockHeader*>(block + 64);
  fake->owner = 1;
  fake->size = 48;
  fake->check = MemCheckWord(fake->owner, reinterpret_cast<uintptr_t>(fake), fake->size);
  const size_t live = manager().EngineHeap().BlocksInUse();
  MemFree(fake + 1);
  EXPECT_EQ(manager().EngineHeap().BlocksInUse(), live);
  EXPECT_EQ(manager().EngineHeap().BlockSize(HeaderOf(block)), 256u + 16);

  // In front of a pool block: the bytes before it belong to its neighbour.
  auto* a = static_cast<uint8_t*>(MemAlloc(16));
  auto* b = static_cast<uint8_t*>(MemAlloc(16));
  ASSERT_EQ(b - a, 16);
  auto* forged = reinterpret_cast<MemBlockHeader*>(a);
  forged->owner = 1;
  forged->size = 16;
  forged->check = MemCheckWord(forged->owner, reinterpret_cast<uintptr_t>(forged), forged->size);
  MemFree(b);  // released as the pool block it is
  EXPECT_EQ(manager().ClassPool(3)->InUse(), 1u);
  EXPECT_EQ(manager().EngineHeap().BlocksInUse(), live);
  MemFree(a);
  MemFree(block);
}

TEST_F(MemAllocTest, The129thFourByteBlockOpensASecondSegment) {
  std::vector<void*> blocks;
  for (int i = 0; i < 129; ++i) blocks.push_back(MemAlloc(4));
  CBlockPool* first = manager().ClassPool(0);
  EXPECT_EQ(first->Capacity(), 128u);
  EXPECT_EQ(first->InUse(), 128u);
  CBlockPool* second = first->NextSegment();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->HoldsAddress(blocks[128]));
  MemFree(blocks[128]);
  EXPECT_EQ(second->InUse(), 0u);
  EXPECT_EQ(first->NextSegment(), second);
}

TEST_F(MemAllocTest, ClassPoolsHaveTheirSegmentSizes) {
  const uint32_t expected[CMemoryManager::kPoolClasses] = {128, 8192, 4096, 128, 128, 128, 128, 2048, 128};
  for (int i = 0; i < CMemoryManager::kPoolClasses; ++i) {
    MemAlloc(4 * (i + 1));
    EXPECT_EQ(manager().ClassPool(i)->Capacity(), expected[i]) << i;
    EXPECT_EQ(manager().ClassPool(i)->Owner(), manager().ClassArena(i)) << i;
  }
}

TEST_F(MemAllocTest, ResetDropsPoolsAndHeapButNotRuntimeBlocks) {
  manager().DestroyHeap();
  auto* singleton = static_cast<char*>(MemAlloc(200));  // built during start-up
  std::strcpy(singleton, "survives");
  manager().CreateHeap();
  for (int i = 0; i < CMemoryManager::kPoolClasses; ++i) MemAlloc(4 * (i + 1));
  void* headed = MemAlloc(1000);
  manager().ResetHeap();

  EXPECT_TRUE(manager().HeapExists());
  EXPECT_EQ(manager().EngineHeap().BlocksInUse(), 0u);
  MemFree(headed);  // a block of the old heap: nothing happens
  for (int i = 0; i < CMemoryManager::kPoolClasses; ++i) {
    EXPECT_EQ(manager().ClassPool(i), nullptr);
    EXPECT_EQ(manager().ClassArena(i)->Committed(), 0u);
    void* p = MemAlloc(4 * (i + 1));
    CBlockPool* pool = manager().ClassPool(i);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(pool), manager().ClassArena(i)->Start()) << i;
    EXPECT_EQ(p, pool->BlockArea()) << i;
  }
  EXPECT_STREQ(singleton, "survives");
  MemFree(singleton);  // the runtime heap takes it back after the heap exists
}

TEST_F(MemAllocTest, ReleasesAfterTheHeapIsDestroyedTouchNothing) {
  void* pooled = MemAlloc(8);
  void* headed = MemAlloc(100);
  manager().DestroyHeap();
  // Both blocks lie in decommitted pages: reading either would fault.
  MemFree(pooled);
  MemFree(headed);
  EXPECT_EQ(manager().EngineHeap().BlocksInUse(), 0u);
  manager().CreateHeap();
  void* again = MemAlloc(8);
  EXPECT_EQ(again, manager().ClassPool(1)->BlockArea());
  EXPECT_EQ(again, pooled);
  EXPECT_EQ(manager().ClassPool(1)->InUse(), 1u);
  MemFree(pooled);  // the same address, now a live block of the new pool
  EXPECT_EQ(manager().ClassPool(1)->InUse(), 0u);
  EXPECT_EQ(manager().EngineHeap().BlocksInUse(), 0u);
  MemFree(headed);  // no live block there in the new heap: refused
  EXPECT_EQ(manager().EngineHeap().BlocksInUse(), 0u);
}

TEST_F(MemAllocTest, AnExhaustedArenaIsAFatalStop) {
  // A 4 MB arena held floor(4 MB / segment) segments of 128 36-byte blocks
  // behind a 24-byte record; the class keeps that capacity.
  const size_t capacity = (0x400000 / ((24 + 128 * 36 + 15) / 16 * 16)) * 128;
  EXPECT_EQ(CMemoryManager::ClassCapacityBlocks(8), capacity);
  for (size_t i = 0; i < capacity; ++i) ASSERT_NE(MemAlloc(36), nullptr);
  try {
    MemAlloc(36);
    ADD_FAILURE() << "no fatal stop";
  } catch (const MemFatalStop& stop) {
    EXPECT_EQ(stop.marker, kMemFatalOutOfMemory);
  }
  EXPECT_EQ(manager().Depth(), -1) << "the pool context was popped";
}

TEST_F(MemAllocTest, ContextsPushAndPop) {
  CMemoryManager& m = manager();
  EXPECT_EQ(m.Depth(), -1);
  EXPECT_EQ(&m.CurrentAllocator(), &m.DefaultAllocator());
  const uint32_t tag = CrcStringConst("test-context-a");
  m.PushContext(tag);
  auto& a = static_cast<CHeapAllocator&>(m.CurrentAllocator());
  EXPECT_EQ(a.Tag(), tag);
  void* p = MemAlloc(80);
  EXPECT_EQ(m.AllocatorOfOwnerWord(HeaderOf(p)->owner), &a);
  m.PushContext(CrcStringConst("test-context-b"));
  m.PushContext(tag);
  EXPECT_EQ(&m.CurrentAllocator(), &a) << "the first entry with the tag";
  m.PopContext();
  m.PopContext();
  m.PopContext();
  EXPECT_EQ(m.Depth(), -1);
  EXPECT_EQ(&m.CurrentAllocator(), &m.DefaultAllocator());
  MemFree(p);  // freed through the context that made it
  EXPECT_EQ(m.EngineHeap().BlocksInUse(), 0u);
  m.PopContext();  // an extra pop is ignored
  EXPECT_EQ(m.Depth(), -1);
}

TEST_F(MemAllocTest, DepthsFrom32ShareTheLastSlot) {
  CMemoryManager& m = manager();
  const uint32_t tag = CrcStringConst("test-context-deep");
  for (int i = 0; i < 32; ++i) m.PushContext(tag);
  m.PushContext(CrcStringConst("test-context-top"));
  EXPECT_EQ(m.Depth(), 32);
  EXPECT_EQ(static_cast<CHeapAllocator&>(m.CurrentAllocator()).Tag(), CrcStringConst("test-context-top"));
  for (int i = 0; i < 33; ++i) m.PopContext();
  EXPECT_EQ(m.Depth(), -1);
  EXPECT_EQ(&m.CurrentAllocator(), &m.DefaultAllocator());
}

TEST(ContextTableTest, FirstEntryWinsAndAFullTableRefusesNewTags) {
  CContextTable table;
  CHeapAllocator* first = table.FindOrRegister(7);
  EXPECT_EQ(table.FindOrRegister(7), first);
  for (uint32_t tag = 100; table.Count() < CContextTable::kCapacity; ++tag) ASSERT_NE(table.FindOrRegister(tag), nullptr);
  EXPECT_EQ(table.FindOrRegister(99999), nullptr);
  EXPECT_EQ(table.Count(), CContextTable::kCapacity);
  EXPECT_EQ(table.FindOrRegister(7), first);
  EXPECT_EQ(table.IndexOf(first), 0);
}

struct PooledThing : CMemObject {
  int value = 5;
};
struct BigThing : CMemObject {
  alignas(16) float m[16] = {};
};

TEST_F(MemAllocTest, EngineObjectsAllocateThroughMemAlloc) {
  auto* small = new PooledThing;
  auto* big = new BigThing;
  auto* many = new BigThing[3];
  EXPECT_TRUE(manager().InPoolRange(small));
  EXPECT_TRUE(manager().InEngineHeapRange(big));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 16, 0u);
  delete small;
  delete big;
  delete[] many;
  EXPECT_EQ(manager().EngineHeap().BlocksInUse(), 0u);
}

TEST_F(MemAllocTest, FreeToOwnerUsesTheRecordedAllocator) {
  CAllocator* owner = nullptr;
  void* raw = manager().Alloc(500, &owner);
  EXPECT_EQ(owner, &manager().DefaultAllocator());
  FreeToOwner(raw, owner);
  void* headed = MemAlloc(500);
  FreeToOwner(headed, nullptr);
  EXPECT_EQ(manager().EngineHeap().BlocksInUse(), 0u);
}

TEST_F(MemAllocTest, CreatingTheHeapTwiceKeepsIt) {
  void* p = MemAlloc(300);
  manager().CreateHeap();
  EXPECT_EQ(manager().EngineHeap().BlockSize(HeaderOf(p)), 316u);
  MemFree(p);
}

TEST_F(MemAllocTest, PoolReleasesFindTheirSegmentAndRefuseOtherAddresses) {
  // Every class, over two segments: a release finds its block in the right
  // segment; an address inside a block, in a segment's record or past the
  // committed part of the arena is refused and changes nothing.
  for (int c = 0; c < CMemoryManager::kPoolClasses; ++c) {
    SCOPED_TRACE(c);
    const size_t size = 4 * static_cast<size_t>(c + 1);
    const uint32_t perSegment = CMemoryManager::ClassBlocksPerSegment(c);
    std::vector<uint8_t*> blocks;
    for (uint32_t i = 0; i < perSegment + 3; ++i) blocks.push_back(static_cast<uint8_t*>(MemAlloc(size)));
    CBlockPool* first = manager().ClassPool(c);
    ASSERT_NE(first, nullptr);
    CBlockPool* second = first->NextSegment();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->InUse(), 3u);
    CPoolArena* arena = manager().ClassArena(c);
    const uint8_t* refused[] = {blocks[5] + 4, blocks[perSegment + 1] + (size > 4 ? 4 : 1),
                                reinterpret_cast<uint8_t*>(second) + 8, second->BlockArea() - 4,
                                arena->Start() + arena->Committed()};
    for (const uint8_t* p : refused) {
      EXPECT_FALSE(manager().FreePoolBlock(const_cast<uint8_t*>(p)));
      MemFree(const_cast<uint8_t*>(p));
    }
    EXPECT_EQ(first->InUse(), perSegment);
    EXPECT_EQ(second->InUse(), 3u);
    MemFree(blocks[perSegment + 1]);
    EXPECT_EQ(second->InUse(), 2u);
    EXPECT_EQ(second->FreeListLength(), 1u);
    MemFree(blocks[7]);
    EXPECT_EQ(first->InUse(), perSegment - 1);
    EXPECT_EQ(MemAlloc(size), blocks[7]) << "the first segment with room serves first";
    for (uint8_t* b : blocks) {
      if (b != blocks[perSegment + 1]) MemFree(b);
    }
    EXPECT_EQ(first->InUse() + second->InUse(), 0u);
  }
}

TEST_F(MemAllocTest, PoolReleasesAtSegmentAndArenaBoundariesFindTheRightBlock) {
  // The pool range is one reservation cut into equal slots, one per class: an
  // address's slot, segment and block follow from arithmetic. Addresses on
  // each side of every boundary go to the right place or are refused.
  CMemoryManager& m = manager();
  for (int c = 0; c < CMemoryManager::kPoolClasses; ++c) {
    SCOPED_TRACE(c);
    const size_t size = 4 * static_cast<size_t>(c + 1);
    const uint32_t perSegment = CMemoryManager::ClassBlocksPerSegment(c);
    std::vector<void*> blocks;
    for (uint32_t i = 0; i < perSegment + 1; ++i) blocks.push_back(MemAlloc(size));
    CBlockPool* first = m.ClassPool(c);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(first), m.ClassArena(c)->Start());
    CBlockPool* second = first->NextSegment();
    ASSERT_NE(second, nullptr);
    // The segment records themselves, first and second, are no blocks.
    EXPECT_FALSE(m.FreePoolBlock(first));
    MemFree(first);
    EXPECT_FALSE(m.FreePoolBlock(second));
    EXPECT_EQ(first->InUse(), perSegment);
    EXPECT_EQ(second->InUse(), 1u);
    // Last block of the first segment, first block of the second.
    MemFree(blocks[perSegment - 1]);
    EXPECT_EQ(first->InUse(), perSegment - 1);
    EXPECT_EQ(first->HighWaterMark(), perSegment - 1) << "the last block handed out lowers the mark";
    EXPECT_EQ(second->InUse(), 1u);
    MemFree(blocks[perSegment]);
    EXPECT_EQ(second->InUse(), 0u);
    EXPECT_EQ(first->InUse(), perSegment - 1);
    EXPECT_EQ(MemAlloc(size), blocks[perSegment - 1]) << "the first segment has room again";
    for (void* b : blocks) {
      if (b != blocks[perSegment]) MemFree(b);
    }
    EXPECT_EQ(first->InUse(), 0u);
  }

  // Between the classes: the end of each arena's reservation up to the next
  // arena's start is nobody's; so are the addresses just outside the range.
  for (int c = 0; c + 1 < CMemoryManager::kPoolClasses; ++c) {
    CPoolArena* arena = m.ClassArena(c);
    uint8_t* next = m.ClassArena(c + 1)->Start();
    ASSERT_LE(arena->Start() + arena->Reserved(), next);
    for (uint8_t* p : {arena->Start() + arena->Reserved() - 16, next - 16, arena->Start() + arena->Committed()}) {
      EXPECT_FALSE(m.FreePoolBlock(p)) << c;
    }
  }
  uint8_t* base = m.ClassArena(0)->Start();
  EXPECT_FALSE(m.FreePoolBlock(base - 16));
  EXPECT_FALSE(m.InPoolRange(base - 1));
  EXPECT_TRUE(m.InPoolRange(base));
  EXPECT_TRUE(m.InPoolRange(base + m.PoolRangeBytes() - 1));
  EXPECT_FALSE(m.InPoolRange(base + m.PoolRangeBytes()));
  EXPECT_FALSE(m.FreePoolBlock(base + m.PoolRangeBytes()));
}

TEST_F(MemAllocTest, AClassWithoutAPoolRefusesReleasesAndStartsAtItsArena) {
  // After a reset no class has a pool: an address where its first block will
  // be is refused and leaves nothing behind; the first request then makes the
  // pool at the arena's start and hands out that very block.
  for (int c = 0; c < CMemoryManager::kPoolClasses; ++c) MemFree(MemAlloc(4 * static_cast<size_t>(c + 1)));
  manager().ResetHeap();
  for (int c = 0; c < CMemoryManager::kPoolClasses; ++c) {
    SCOPED_TRACE(c);
    CPoolArena* arena = manager().ClassArena(c);
    uint8_t* firstBlock = arena->Start() + CBlockPool::BlockAreaOffset();
    EXPECT_FALSE(manager().FreePoolBlock(firstBlock));
    MemFree(firstBlock);
    EXPECT_EQ(manager().ClassPool(c), nullptr);
    EXPECT_EQ(arena->Committed(), 0u);
    EXPECT_EQ(MemAlloc(4 * static_cast<size_t>(c + 1)), firstBlock);
    EXPECT_EQ(manager().ClassPool(c)->InUse(), 1u);
    MemFree(firstBlock);
    EXPECT_EQ(manager().ClassPool(c)->InUse(), 0u);
  }
}

TEST_F(MemAllocTest, TheTopBlockOfAFullArenaIsReleasedIntoTheLastSegment) {
  // The largest offsets of a class's slot: the last block of the last segment
  // the arena can hold (36-byte class, blocks 48 bytes apart).
  const size_t capacity = CMemoryManager::ClassCapacityBlocks(8);
  std::vector<void*> blocks(capacity);
  for (void*& b : blocks) b = MemAlloc(36);
  CBlockPool* last = manager().ClassPool(8);
  size_t segments = 1;
  while (last->NextSegment() != nullptr) {
    last = last->NextSegment();
    ++segments;
  }
  EXPECT_EQ(segments * 128, capacity);
  CPoolArena* arena = manager().ClassArena(8);
  EXPECT_LE(static_cast<uint8_t*>(blocks.back()) + 36, arena->Start() + arena->Committed());
  MemFree(blocks.back());
  EXPECT_EQ(last->InUse(), 127u);
  EXPECT_EQ(MemAlloc(36), blocks.back());
  MemFree(blocks[capacity - 128]);
  EXPECT_EQ(last->InUse(), 127u);
  EXPECT_EQ(last->FreeListLength(), 1u);
  MemFree(blocks[capacity - 128]);
  EXPECT_EQ(last->InUse(), 127u) << "a second release changes nothing";
  blocks[capacity - 128] = nullptr;
  for (void* b : blocks) MemFree(b);
  EXPECT_EQ(last->InUse(), 0u);
  EXPECT_EQ(manager().ClassPool(8)->InUse(), 0u);
}

}  // namespace
