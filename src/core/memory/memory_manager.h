#pragma once
// The memory manager behind MemAlloc and MemFree.
//
// Small requests (0 to 36 bytes) come from nine block pools, one per 4-byte
// size class, whose segments are carved from nine reserved arenas. Larger
// requests come from the engine heap behind a 16-byte header. Until CreateHeap
// runs (the end of the one-time initialisation) every request goes to the
// runtime heap, so what start-up builds survives every ResetHeap; ResetHeap
// (the last step of each change of application state) drops every pool and the
// whole engine heap at once.
//
// 64-bit layout. The engine heap is a region heap over one range reserved at
// the first CreateHeap and kept for the whole run; the nine arenas are parts of
// one other reserved range, each at the start of an equal, power-of-two slot.
// Which heap a block belongs to is therefore decided by its address: pool
// range, engine-heap range, or else the runtime heap; and within the pool
// range the slot names the class, so a release finds its pool, segment and
// block by arithmetic alone. The header of a block keeps four 32-bit words as
// on the original 32-bit program; its owner word is a small allocator number
// (OwnerWordOf) instead of a pointer, and the check word is owner word XOR the
// low 32 bits of the header's address XOR size XOR 0xC0DECAFE. Block-pool free links are 32-bit block
// indices. Every block is 16-byte aligned: pool blocks are spaced by their
// class rounded up to 16 bytes, and each arena is sized so that it holds as
// many segments as a 4 MB arena held with the original spacing, which keeps
// every class's capacity.
//
// Pool work runs without pushing the pool context: the class pools grow from
// their arenas alone, so the current allocator never takes part in it. The
// pool context is registered when the heap is created, as the first pool
// request registered it before.
//
// The manager is built by constant initialisation and never destroyed, so the
// earliest static initializer and the latest static destructor may use it.
// Single-threaded: only the main thread allocates through it.
#include <cstddef>
#include <cstdint>
#include <new>

#include "core/memory/allocator.h"
#include "core/memory/block_pool.h"
#include "core/memory/context_table.h"
#include "core/memory/heap_allocator.h"
#include "core/memory/pool_arena.h"
#include "core/memory/region_heap.h"

class CMemoryManager final : public CAllocator {
 public:
  static constexpr uint32_t kDefaultTag = 0x8F651465u;      // CrcString of "default"
  static constexpr uint32_t kPoolContextTag = 0x670C25B3u;  // the pool context
  static constexpr int kStackSlots = 32;
  static constexpr int kPoolClasses = 9;
  static constexpr size_t kMaxPooledSize = 36;
  // Address range each class's arena had on the original program.
  static constexpr size_t kOriginalArenaBytes = 0x400000;
  // Engine-heap range reserved by the first CreateHeap unless set otherwise.
  static constexpr size_t kDefaultEngineHeapReserve = size_t{1} << 30;

  static CMemoryManager& Get();

  // Runtime heap before CreateHeap; then a pool block for classes 0 to 8,
  // else the current allocator's block.
  void* Alloc(size_t size, CAllocator** owner) override;
  // Runtime heap before CreateHeap; then a pool block, else the current
  // allocator's Free.
  bool Free(void* block) override;

  // Creates the engine heap. A second call does nothing.
  void CreateHeap();
  // Drops every pool (arenas decommitted) and the whole engine heap, and starts
  // a new, empty heap.
  void ResetHeap();
  // Drops pools and engine heap as ResetHeap does and returns to the runtime
  // heap phase (program end and tests).
  void DestroyHeap();
  bool HeapExists() const { return heapExists_; }

  void PushContext(uint32_t tag);
  void PopContext();
  // The stack slot at the depth clamped to 0..31, or the default allocator.
  CAllocator& CurrentAllocator();
  int32_t Depth() const { return depth_; }
  uint32_t ContextCount() const { return contexts_.Count(); }

  // Offers a block to the class pools; false when none holds it. Only the
  // class pool carves the class's arena, in equal segments laid one after
  // another in chain order: segment and block follow from the address.
  bool FreePoolBlock(void* block) {
    const size_t offset = PoolOffsetOf(block);
    return offset < arenaBytes_ && FreeInPoolRange(block, offset);
  }
  // FreePoolBlock for a block whose offset from the pool range's start is
  // known to lie inside the range.
  bool FreeInPoolRange(void* block, size_t offset) {
    const size_t index = offset >> arenaSlotShift_;
    const CPoolArena& arena = ArenaOf(index);
    const size_t inArena = offset & arenaSlotMask_;
    // Nothing is committed in the arena of a class without a pool: its pool
    // is the first thing carved from it and is dropped with every page.
    if (inArena >= arena.Committed()) return false;
    const ClassLayout& layout = layout_[index];
    const auto inArena32 = static_cast<uint32_t>(inArena);
    const uint32_t segmentIndex = DivideBy(inArena32, layout.segmentMagic);
    const uint32_t segmentStart = segmentIndex * layout.segmentBytes;
    // Below the first block (inside the record) this wraps to a value past
    // every block, so one test refuses both.
    const uint32_t blockOffset = inArena32 - segmentStart - static_cast<uint32_t>(CBlockPool::BlockAreaOffset());
    const uint32_t blockIndex = DivideBy(blockOffset, layout.strideMagic);
    if (blockIndex >= layout.capacity || blockIndex * layout.stride != blockOffset) {
      return RefusePoolRelease(block);
    }
    auto* pool = reinterpret_cast<CBlockPool*>(arena.Start());
    auto* segment = reinterpret_cast<CBlockPool*>(arena.Start() + segmentStart);
    return pool->FreeBlockAt(segment, blockIndex, static_cast<uint8_t*>(block));
  }
  // Offset of an address from the start of the pool range; at least the
  // range's size for any address outside it (below the start it wraps).
  size_t PoolOffsetOf(const void* address) const {
    return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(arenaBase_);
  }
  size_t PoolRangeBytes() const { return arenaBytes_; }
  // A block of `size` bytes (more than 36) from the current allocator, which
  // for a headed block must be a heap allocator: `ownerWord` receives its
  // owner word (0 for any other allocator). Running out of memory is fatal.
  void* AllocHeaded(size_t size, uint32_t* ownerWord);
  // A block of a pool class (index 0 to 8), creating the class's pool on its
  // first request; null only when its arena gave no memory.
  void* AllocPoolBlock(int index) {
    CBlockPool* pool = poolTable_[index];
    if (pool == nullptr) return CreatePoolAndTake(index);
    return pool->Take();
  }

  CHeapAllocator& DefaultAllocator() { return default_; }
  CHeapAllocator& PoolContextAllocator() { return poolContext_; }
  CRuntimeHeapAllocator& RuntimeAllocator() { return runtime_; }
  CRegionHeap& EngineHeap() { return engineHeap_; }
  // The first segment of a class's pool (index 0 = 4 bytes .. 8 = 36 bytes), or null.
  CBlockPool* ClassPool(int index) const;
  // A class's arena; null before the first CreateHeap.
  CPoolArena* ClassArena(int index) const;

  // Whether the address lies in the pools' or the engine heap's range: memory
  // that dies at the next ResetHeap.
  bool IsEngineMemory(const void* address) const { return InPoolRange(address) || InEngineHeapRange(address); }
  bool InPoolRange(const void* address) const {
    return PoolOffsetOf(address) < arenaBytes_;  // false below the base too (wraps), and without arenas (0 bytes)
  }
  bool InEngineHeapRange(const void* address) const { return engineHeap_.Contains(address); }

  // Owner words of block headers: a number per heap allocator (0 for any other).
  static constexpr uint32_t kDefaultOwnerWord = 1;
  static constexpr uint32_t kPoolContextOwnerWord = 2;
  static constexpr uint32_t kFirstContextOwnerWord = 3;
  uint32_t OwnerWordOf(const CAllocator* allocator) const;
  // Whether a heap allocator has the owner word.
  bool IsHeapOwnerWord(uint32_t word) const {
    return word - kDefaultOwnerWord < kFirstContextOwnerWord - kDefaultOwnerWord + contexts_.Count();
  }
  // Whether nothing is pushed, so that the default allocator serves.
  bool DefaultAllocatorServes() const {
    return depth_ < 0 && stack_[0] == nullptr;
  }
  // The heap allocator of an owner word, or null for a word no allocator has.
  CHeapAllocator* AllocatorOfOwnerWord(uint32_t word);

  // Size of the engine heap's range; takes effect only before the first
  // CreateHeap (false afterwards).
  bool SetEngineHeapReserve(size_t bytes);

  // Class index of a request (-1 above 36 bytes) and blocks per segment of a class.
  static int ClassIndexOf(size_t size) {
    if (size == 0) return 0;
    const size_t index = (size - 1) / 4;
    return index < kPoolClasses ? static_cast<int>(index) : -1;
  }
  // ClassIndexOf for a size of at most 36 bytes.
  static int PooledClassOf(size_t size) { return kPooledClass[size]; }
  static uint32_t ClassBlocksPerSegment(int index);
  // Blocks a class can hold before its arena is exhausted.
  static size_t ClassCapacityBlocks(int index);

 private:
  friend union CMemoryManagerHolder;
  constexpr CMemoryManager() = default;
  ~CMemoryManager() = default;
  void ReserveRanges();
  void DropPools();
  void* CreatePoolAndTake(int index);
  static bool RefusePoolRelease(const void* block);
  // A class's arena, built in place in this object by the first CreateHeap:
  // reached without loading a pointer.
  const CPoolArena& ArenaOf(size_t index) const {
    return *std::launder(reinterpret_cast<const CPoolArena*>(arenaStorage_[index]));
  }
  static constexpr uint8_t kPooledClass[kMaxPooledSize + 1] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                                               3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6,
                                                               6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8};
  // offset / d for a 32-bit offset, with magic = 2^64 / d + 1.
  static uint32_t DivideBy(uint32_t offset, uint64_t magic) {
    return static_cast<uint32_t>((static_cast<unsigned __int128>(magic) * offset) >> 64);
  }

  int32_t depth_ = -1;
  CHeapAllocator default_{kDefaultTag};
  CHeapAllocator poolContext_{kPoolContextTag};
  CAllocator* stack_[kStackSlots] = {};
  // The first segment of each class's pool; null until its first request.
  CBlockPool* poolTable_[kPoolClasses] = {};

  CContextTable contexts_;
  bool contextFullReported_ = false;

  CRuntimeHeapAllocator runtime_;
  bool heapExists_ = false;
  CRegionHeap engineHeap_;
  void* engineBase_ = nullptr;
  size_t engineReserve_ = kDefaultEngineHeapReserve;

  // Division by a class's segment or block spacing as a multiplication: the
  // quotient of any 32-bit offset by d is (offset * (2^64 / d + 1)) >> 64.
  struct ClassLayout {
    uint32_t segmentBytes = 0;  // spacing of segments in the arena
    uint32_t stride = 0;        // spacing of blocks
    uint32_t capacity = 0;      // blocks a segment holds
    uint64_t segmentMagic = 0;
    uint64_t strideMagic = 0;
  };

  void* arenaBase_ = nullptr;
  size_t arenaBytes_ = 0;
  int arenaSlotShift_ = 0;  // log2 of each arena's slot
  size_t arenaSlotMask_ = 0;  // an offset's part within its slot
  ClassLayout layout_[kPoolClasses] = {};
  CPoolArena* arenas_[kPoolClasses] = {};
  alignas(CPoolArena) unsigned char arenaStorage_[kPoolClasses][sizeof(CPoolArena)] = {};
};

// The one manager, built before any code runs (constant initialisation, so
// static initializers of any order may allocate) and never destroyed, so late
// static destructors may still free memory.
union CMemoryManagerHolder {
  constexpr CMemoryManagerHolder() : manager() {}
  ~CMemoryManagerHolder() {}
  CMemoryManager manager;
};
inline constinit CMemoryManagerHolder memoryManagerHolder;

inline CMemoryManager& CMemoryManager::Get() { return memoryManagerHolder.manager; }
