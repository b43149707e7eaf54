/*
 * Serves requests from nine class pools, the engine heap or the runtime heap, chosen by size, by
 * the pushed context and by whether the engine heap exists. CreateHeap reserves the address ranges
 * once and then switches requests away from the runtime heap; a pool is built at the start of its
 * arena on the class's first request. Reset and destroy empty both ranges but keep them reserved,
 * so an address alone still tells which heap a block came from. The heap allocators at the end
 * work through the one manager.
 */
#include "core/memory/memory_manager.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>

#include "core/debug/log.h"
#include "core/memory/mem_fatal.h"
#include "platform/vm/virtual_memory.h"

namespace {

// The words run without gaps from 1, so IsHeapOwnerWord can check a header's owner with one range
// test.
constexpr uint32_t kOwnerDefault = CMemoryManager::kDefaultOwnerWord;
constexpr uint32_t kOwnerPoolContext = CMemoryManager::kPoolContextOwnerWord;
constexpr uint32_t kOwnerFirstContext = CMemoryManager::kFirstContextOwnerWord;

// Works for steps that are not powers of two as well; 536 in steps of 16 gives 544.
size_t RoundUp(size_t value, size_t step) { return (value + step - 1) / step * step; }

// Dividing 2^64 - 1 and adding one also suits powers of two: for 16 it gives exactly 2^60, and
// offset 40 times that, shifted right by 64, is 2.
uint64_t DivisionMagic(uint32_t divisor) { return ~uint64_t{0} / divisor + 1; }

// Bytes each class's arena reserves: as many of our segments as 4 MB held of
// the original ones (a 24-byte record and blocks spaced by the class size).
size_t ArenaBytes(int index) {
  const uint32_t blockSize = 4u * static_cast<uint32_t>(index + 1);
  const uint32_t count = CMemoryManager::ClassBlocksPerSegment(index);
  const size_t original = RoundUp(24 + size_t{count} * blockSize, 16);
  // Whole segments only: class 0 has 24 + 128 * 4 = 536 bytes, rounded to 544, so 4 MB held 7710
  // of them.
  const size_t segments = CMemoryManager::kOriginalArenaBytes / original;
  return RoundUp(segments * RoundUp(CBlockPool::SegmentBytes(blockSize, count), 16), platform::vm::PageSize());
}

}  // namespace

uint32_t CMemoryManager::ClassBlocksPerSegment(int index) {
  switch (index) {
    case 1: return 8192;  // 8 bytes
    case 2: return 4096;  // 12 bytes
    case 7: return 2048;  // 32 bytes
    default: return 128;
  }
}

size_t CMemoryManager::ClassCapacityBlocks(int index) {
  const uint32_t blockSize = 4u * static_cast<uint32_t>(index + 1);
  const uint32_t count = ClassBlocksPerSegment(index);
  // Divides before multiplying, so a partial segment at the arena's end adds no blocks.
  return ArenaBytes(index) / RoundUp(CBlockPool::SegmentBytes(blockSize, count), 16) * count;
}

void CMemoryManager::ReserveRanges() {
  if (arenaBase_ == nullptr) {
    // Equal power-of-two slots, so that an address's slot is a shift away.
    // Address space is reserved, not memory: only committed pages cost.
    size_t largest = 0;
    for (int i = 0; i < kPoolClasses; ++i) largest = std::max(largest, ArenaBytes(i));
    // Subtracting one keeps an exact power of two from doubling: 0x400000 gives shift 22, while
    // 0x400001 gives 23.
    arenaSlotShift_ = std::bit_width(largest - 1);
    const size_t slot = size_t{1} << arenaSlotShift_;
    arenaSlotMask_ = slot - 1;
    arenaBase_ = platform::vm::Reserve(slot * kPoolClasses);
    if (arenaBase_ == nullptr) MemFatal(kMemFatalOutOfMemory);
    arenaBytes_ = slot * kPoolClasses;
    auto* start = static_cast<uint8_t*>(arenaBase_);
    for (int i = 0; i < kPoolClasses; ++i) {
      // The arena gets its own size, not the slot's, so the rest of a larger slot stays unused and
      // the class capacity holds.
      arenas_[i] = new (arenaStorage_[i]) CPoolArena(start + slot * i, ArenaBytes(i));
      const uint32_t blockSize = 4u * static_cast<uint32_t>(i + 1);
      const uint32_t count = ClassBlocksPerSegment(i);
      ClassLayout& layout = layout_[i];
      layout.segmentBytes = static_cast<uint32_t>(RoundUp(CBlockPool::SegmentBytes(blockSize, count), 16));
      layout.stride = CBlockPool::StrideOf(blockSize);
      layout.capacity = count;
      layout.segmentMagic = DivisionMagic(layout.segmentBytes);
      layout.strideMagic = DivisionMagic(layout.stride);
    }
  }
  if (engineBase_ == nullptr) {
    engineReserve_ = RoundUp(engineReserve_, platform::vm::PageSize());
    engineBase_ = platform::vm::Reserve(engineReserve_);
    if (engineBase_ == nullptr || !engineHeap_.Init(engineBase_, engineReserve_, true)) {
      MemFatal(kMemFatalOutOfMemory);
    }
    // Small headed blocks come and go all the time: reuse them by size.
    engineHeap_.SetQuickLists(true);
  }
}

bool CMemoryManager::SetEngineHeapReserve(size_t bytes) {
  // The range outlives DestroyHeap, so the size stays fixed from the first CreateHeap on, even
  // while no heap exists.
  if (engineBase_ != nullptr) return false;
  engineReserve_ = bytes;
  return true;
}

CBlockPool* CMemoryManager::ClassPool(int index) const {
  if (index < 0 || index >= kPoolClasses) return nullptr;
  return poolTable_[index];
}

CPoolArena* CMemoryManager::ClassArena(int index) const {
  return index >= 0 && index < kPoolClasses ? arenas_[index] : nullptr;
}

void CMemoryManager::CreateHeap() {
  if (heapExists_) {
    LOG_WARN(logcat::kCore, "memory: the engine heap exists already");
    return;
  }
  for (int i = 0; i < kPoolClasses; ++i) poolTable_[i] = nullptr;
  // Must come before heapExists_ is set, since from then on requests use the arenas and the engine
  // heap. After a DestroyHeap it finds both ranges still reserved and keeps them.
  ReserveRanges();
  contexts_.FindOrRegister(kPoolContextTag);
  heapExists_ = true;
}

void CMemoryManager::DropPools() {
  for (int i = 0; i < kPoolClasses; ++i) {
    CBlockPool* pool = poolTable_[i];
    if (pool == nullptr) continue;
    poolTable_[i] = nullptr;
    pool->ReleaseSegments();
    delete pool;  // back to its owner, the arena
    // Comes last because the pool object itself lies in these pages; releasing or deleting it
    // afterwards would touch decommitted memory.
    arenas_[i]->DecommitAll();
  }
}

void CMemoryManager::ResetHeap() {
  if (!heapExists_) {
    LOG_WARN(logcat::kCore, "memory: heap reset without an engine heap");
    return;
  }
  // Pushed contexts and the reserved ranges survive the reset. The cleared pool table makes the
  // next request of each class build its pool again.
  DropPools();
  engineHeap_.Reset();
}

void CMemoryManager::DestroyHeap() {
  if (!heapExists_) return;
  DropPools();
  engineHeap_.Reset();
  // New requests go to the runtime heap from here, while the ranges stay known so that Free can
  // refuse old engine pointers.
  heapExists_ = false;
}

void CMemoryManager::PushContext(uint32_t tag) {
  CHeapAllocator* entry = contexts_.FindOrRegister(tag);
  if (entry == nullptr) {
    // The table is full: the context is served by the default allocator
    // (every heap allocator shares the engine heap), so pushes and pops stay
    // paired and nothing is written past the table.
    if (!contextFullReported_) {
      LOG_WARN(logcat::kCore, "memory: context table full, tag 0x%08X uses the default context",
               static_cast<unsigned>(tag));
      contextFullReported_ = true;
    }
    entry = &default_;
  }
  ++depth_;
  // The depth keeps counting past the table while the index stays within it: the 33rd push makes
  // the depth 32 and overwrites slot 31.
  stack_[depth_ < 0 ? 0 : depth_ >= kStackSlots ? kStackSlots - 1 : depth_] = entry;
}

void CMemoryManager::PopContext() {
  if (depth_ < 0) {
    LOG_WARN(logcat::kCore, "memory: context pop on an empty stack");
    return;
  }
  // Slot 0 must be null again after the last pop: at depth -1 CurrentAllocator still reads it, and
  // DefaultAllocatorServes requires it to be empty.
  stack_[depth_ >= kStackSlots ? kStackSlots - 1 : depth_] = nullptr;
  --depth_;
}

CAllocator& CMemoryManager::CurrentAllocator() {
  const int slot = depth_ < 0 ? 0 : depth_ >= kStackSlots ? kStackSlots - 1 : depth_;
  return stack_[slot] != nullptr ? *stack_[slot] : static_cast<CAllocator&>(default_);
}

void* CMemoryManager::Alloc(size_t size, CAllocator** owner) {
  if (!heapExists_) return runtime_.Alloc(size, owner);
  // 36 bytes give class 8; 37 bytes give -1 and go to the current allocator without a header.
  const int index = ClassIndexOf(size);
  if (index < 0) return CurrentAllocator().Alloc(size, owner);
  void* block = AllocPoolBlock(index);
  // Read after the allocation, because the first request of a class is what fills its table entry.
  if (owner != nullptr) *owner = poolTable_[index];
  return block;
}

void* CMemoryManager::AllocHeaded(size_t size, uint32_t* ownerWord) {
  CAllocator& current = CurrentAllocator();
  // Compares identity, not tag: a context registered under the same tag is another object with its
  // own owner word.
  if (&current == &default_) {
    // The default allocator's block, without the calls around it.
    void* block = engineHeap_.Alloc(size);
    if (block == nullptr) MemFatal(kMemFatalOutOfMemory);
    *ownerWord = kOwnerDefault;
    return block;
  }
  // Numbering follows the allocator that reports itself as owner, not the one asked; MemAlloc
  // stops the program when the resulting word is 0.
  CAllocator* owner = nullptr;
  void* block = current.Alloc(size, &owner);
  *ownerWord = OwnerWordOf(owner);
  return block;
}

void* CMemoryManager::CreatePoolAndTake(int index) {
  CBlockPool* pool = CBlockPool::Create(4u * static_cast<uint32_t>(index + 1),
                                        static_cast<int32_t>(ClassBlocksPerSegment(index)), arenas_[index]);
  // The table entry stays null, so a later request tries to create the pool again.
  if (pool == nullptr) return nullptr;
  if (reinterpret_cast<uint8_t*>(pool) != arenas_[index]->Start()) {
    // A release finds the pool at its arena's start.
    LOG_ERROR(logcat::kCore, "memory: pool of class %d is not at its arena's start", index);
    MemFatal(kMemFatalOutOfMemory);
  }
  poolTable_[index] = pool;
  return pool->Take();
}

bool CMemoryManager::RefusePoolRelease(const void* block) {
  LOG_WARN(logcat::kCore, "block pool: release of %p refused (not a block in use)", block);
  return false;
}

bool CMemoryManager::Free(void* block) {
  if (!heapExists_) {
    // Without this check, a pointer into the still reserved ranges would reach std::free, which
    // never allocated it.
    if (IsEngineMemory(block)) return false;  // memory of a heap that is gone
    return runtime_.Free(block);
  }
  // Pools come first: the address decides whether a block is theirs, whatever context is pushed
  // now.
  if (FreePoolBlock(block)) return true;
  return CurrentAllocator().Free(block);
}

uint32_t CMemoryManager::OwnerWordOf(const CAllocator* allocator) const {
  if (allocator == &default_) return kOwnerDefault;
  if (allocator == &poolContext_) return kOwnerPoolContext;
  const int index = contexts_.IndexOf(allocator);
  // The first registered context gets word 3, the fifth gets 7; AllocatorOfOwnerWord subtracts the
  // same base.
  return index < 0 ? 0 : kOwnerFirstContext + static_cast<uint32_t>(index);
}

CHeapAllocator* CMemoryManager::AllocatorOfOwnerWord(uint32_t word) {
  if (word == kOwnerDefault) return &default_;
  if (word == kOwnerPoolContext) return &poolContext_;
  // The lower bound matters because the subtraction is unsigned: word 0 would otherwise wrap to a
  // huge index.
  return word >= kOwnerFirstContext ? contexts_.At(word - kOwnerFirstContext) : nullptr;
}

void* CHeapAllocator::Alloc(size_t size, CAllocator** owner) {
  CMemoryManager& manager = CMemoryManager::Get();
  // The caller's owner pointer is passed on, so the block is recorded as the runtime allocator's
  // and later released there.
  if (!manager.HeapExists()) return manager.RuntimeAllocator().Alloc(size, owner);
  void* block = manager.EngineHeap().Alloc(size);
  if (block == nullptr) MemFatal(kMemFatalOutOfMemory);
  if (owner != nullptr) *owner = this;
  return block;
}

bool CHeapAllocator::Free(void* block) {
  CMemoryManager& manager = CMemoryManager::Get();
  if (manager.FreePoolBlock(block)) return true;
  // The heap frees only a live block of its own and refuses anything else.
  return manager.HeapExists() && manager.EngineHeap().Free(block);
}

void* CRuntimeHeapAllocator::Alloc(size_t size, CAllocator** owner) {
  // std::aligned_alloc is given a multiple of the alignment: 37 becomes 48.
  const size_t rounded = (size + 15) & ~size_t{15};
  // A size within 15 bytes of the maximum wraps to 0 here and is refused; the owner is then not
  // written.
  if (rounded < size) return nullptr;
  // A zero-byte request still gets a block of its own, 16 bytes long.
  void* block = std::aligned_alloc(16, rounded == 0 ? 16 : rounded);
  if (owner != nullptr) *owner = block != nullptr ? this : nullptr;
  return block;
}

bool CRuntimeHeapAllocator::Free(void* block) {
  // Nothing is checked here, so callers must first rule out the pool and engine-heap ranges, as
  // MemFree does by address. Null is harmless to std::free.
  std::free(block);
  return true;
}
