#pragma once
// Fixed-size block pools.
//
// A pool is a chain of segments. Each segment is one block of memory from a
// parent allocator: this record, then `capacity` blocks. Blocks are spaced by
// the block size rounded up to 16 bytes, so every block is 16-byte aligned;
// capacities and counts are those of the block size asked for. A free block's
// first 32-bit word holds the link to the next free block of its segment as a
// block index + 1 (0 ends the list), so links never need pointer width.
//
// A block is handed out from the segment's free list when the list is not
// empty, else at the index equal to the blocks in use (the high-water mark).
// Giving back the last block handed out while the free list is empty lowers the
// mark; any other block is pushed on the free list.
//
// Releases are checked: an address that is not the start of a block below the
// high-water mark is refused, and a block on the free list carries a mark in
// its second 8 bytes (its address mixed with a constant; every block spans at
// least 16 bytes) that a block in use never has, since handing a block out
// clears it. A second release or a pointer into a block therefore never
// corrupts the free list; only a block in use whose owner stored that very
// value there would be refused (and left alone) on release.
//
// Lifetime: a pool whose first segment lives outside the engine heap (built
// during start-up) and whose parent is the memory manager takes its later
// segments from the runtime heap as well, so that it never grows into memory
// that the next heap reset throws away.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/memory/allocator.h"

class alignas(16) CBlockPool : public CAllocator {
 public:
  // Creates a pool's first segment. A count of 0 or less means 16 blocks when
  // the block size is under 16, 8 when it is under 64, else 4; a null parent
  // means the memory manager. Null when the parent has no memory.
  static CBlockPool* Create(uint32_t blockSize, int32_t blocksPerSegment, CAllocator* parent);

  // A block of the pool; adds a segment when every segment is full. Null only
  // when the parent has no memory for a new segment.
  void* Take() {
    CBlockPool* segment = room_;
    if (segment->inUse_ == segment->capacity_) return TakeFromLaterSegment(segment);
    return segment->TakeHere();
  }
  // Takes a block of the pool back; false when no segment holds a block in
  // use at this address.
  bool Free(void* block) override;
  // A block when `size` fits the block size (the owner is this pool), else null.
  void* Alloc(size_t size, CAllocator** owner) override;
  // Gives every segment after this one back to its owner and empties this one.
  void ReleaseSegments();

  // Releases the later segments; `delete` then gives this segment's memory
  // back to its owner (or to MemFree when none was recorded).
  virtual ~CBlockPool();
  void operator delete(CBlockPool* pool, std::destroying_delete_t);

  uint32_t BlockSize() const { return blockSize_; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t InUse() const { return inUse_; }
  uint32_t FreeListLength() const;
  // Blocks in use plus blocks on the free list.
  uint32_t HighWaterMark() const { return highWater_; }
  CBlockPool* NextSegment() const { return next_; }
  CAllocator* Owner() const { return owner_; }
  // First block of this segment.
  uint8_t* BlockArea() const { return const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(this)) + sizeof(CBlockPool); }
  // Whether the address lies in this segment's blocks.
  bool HoldsAddress(const void* address) const;
  // Free for a caller that knows which segment of this pool holds the block
  // (the class pools, whose segments lie in order in their arena).
  bool FreeInSegment(CBlockPool* segment, void* block);
  // Free for a caller that knows the segment and the index of the block
  // (index < the segment's capacity): refused unless that block is in use.
  bool FreeIndex(CBlockPool* segment, uint32_t index) {
    return FreeBlockAt(segment, index, segment->BlockArea() + size_t{index} * stride_);
  }
  // FreeIndex for a caller that has the block's address as well.
  bool FreeBlockAt(CBlockPool* segment, uint32_t index, uint8_t* block) {
    if (index >= segment->highWater_ || LoadMark(block) == FreeMarkOf(block)) return RefuseRelease(block);
    if (segment->freeHead_ == 0 && index + 1 == segment->highWater_) {
      --segment->highWater_;
    } else {
      std::memcpy(block, &segment->freeHead_, sizeof(uint32_t));
      StoreMark(block, FreeMarkOf(block));
      segment->freeHead_ = index + 1;
    }
    --segment->inUse_;
    if (segment != room_ && segment->ordinal_ < room_->ordinal_) room_ = segment;
    return true;
  }
  // Bytes from a segment's record to its first block.
  static size_t BlockAreaOffset() { return sizeof(CBlockPool); }

  // Spacing of blocks of `blockSize` bytes.
  static uint32_t StrideOf(uint32_t blockSize);
  // Bytes a segment of `count` blocks asks of its parent.
  static size_t SegmentBytes(uint32_t blockSize, uint32_t count);
  // Blocks per segment when the caller gives 0 or less.
  static uint32_t DefaultCount(uint32_t blockSize);

 private:
  CBlockPool(uint32_t blockSize, uint32_t count, CAllocator* owner, CAllocator* parent);
  // The mark of a block on a free list.
  static uint64_t FreeMarkOf(const uint8_t* block) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(block)) ^ 0xA5F17E3B0C4D92E6u;
  }
  static uint64_t LoadMark(const uint8_t* block) {
    uint64_t mark;
    std::memcpy(&mark, block + 8, sizeof mark);
    return mark;
  }
  static void StoreMark(uint8_t* block, uint64_t mark) { std::memcpy(block + 8, &mark, sizeof mark); }
  // A block of this segment, which has room: the head of the free list, else
  // the block at the high-water mark.
  void* TakeHere() {
    uint8_t* block;
    if (freeHead_ != 0) {
      block = BlockArea() + size_t{freeHead_ - 1} * stride_;
      std::memcpy(&freeHead_, block, sizeof(uint32_t));
    } else {
      block = BlockArea() + size_t{highWater_} * stride_;
      ++highWater_;
    }
    StoreMark(block, 0);
    ++inUse_;
    return block;
  }
  // Take when the segment where the search starts is full.
  void* TakeFromLaterSegment(CBlockPool* segment);
  // Logs a refused release; false.
  static bool RefuseRelease(const void* block);
  CAllocator* GrowthParent() const;

  CAllocator* owner_;   // what the parent reported for this segment's memory
  CAllocator* parent_;  // where later segments come from
  CBlockPool* next_ = nullptr;
  // First segment: the earliest segment that may have room (at first this
  // one). Take starts there; the result is the same as starting at the first.
  // Unused in later segments.
  CBlockPool* room_ = this;
  uint32_t ordinal_ = 0;  // position in the chain
  uint32_t blockSize_;
  uint32_t inUse_ = 0;
  uint32_t capacity_;
  uint32_t freeHead_ = 0;  // block index + 1; 0 when the list is empty
  uint32_t stride_;
  uint32_t highWater_ = 0;  // blocks handed out from the start: in use or free
};
static_assert(sizeof(CBlockPool) == 80, "segment record");
