#pragma once
// Fixed-size block pools.
//
// A pool is a chain of segments. Each segment is one block of memory from a
// parent allocator: this record, an in-use bitmap (one bit per block), then
// `capacity` blocks. Blocks are spaced by the block size rounded up to 16
// bytes, so every block is 16-byte aligned; capacities and counts are those of
// the block size asked for. A free block's first 32-bit word holds the link to
// the next free block of its segment as a block index + 1 (0 ends the list),
// so links never need pointer width.
//
// A block is handed out from the segment's free list when the list is not
// empty, else at the index equal to the blocks in use (the high-water mark).
// Giving back the last block handed out while the free list is empty lowers the
// mark; any other block is pushed on the free list. The in-use bitmap refuses
// an address that is not the start of a block in use, so a second release or a
// pointer into a block never corrupts the free list.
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
    CBlockPool* segment = room_ != nullptr ? room_ : this;
    if (segment->inUse_ == segment->capacity_) return TakeFromLaterSegment(segment);
    room_ = segment;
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
  uint32_t HighWaterMark() const { return inUse_ + FreeListLength(); }
  CBlockPool* NextSegment() const { return next_; }
  CAllocator* Owner() const { return owner_; }
  // First block of this segment.
  uint8_t* BlockArea() const { return reinterpret_cast<uint8_t*>(Bits()) + BitmapBytes(capacity_); }
  // Whether the address lies in this segment's blocks.
  bool HoldsAddress(const void* address) const;
  // Free for a caller that knows which segment of this pool holds the block
  // (the class pools, whose segments lie in order in their arena).
  bool FreeInSegment(CBlockPool* segment, void* block);
  // Free for a caller that knows the segment and the index of the block
  // (index < the segment's capacity): refused unless that block is in use.
  bool FreeIndex(CBlockPool* segment, uint32_t index) {
    uint64_t& word = segment->Bits()[index >> 6];
    const uint64_t bit = uint64_t{1} << (index & 63);
    if ((word & bit) == 0) return RefuseRelease(segment->BlockArea() + size_t{index} * stride_);
    word &= ~bit;
    if (segment->freeHead_ != 0 || index + 1 != segment->inUse_) {
      std::memcpy(segment->BlockArea() + size_t{index} * stride_, &segment->freeHead_, sizeof(uint32_t));
      segment->freeHead_ = index + 1;
    }
    --segment->inUse_;
    if (room_ != nullptr && segment->ordinal_ < room_->ordinal_) room_ = segment;
    return true;
  }
  // Bytes from a segment's record to its first block.
  static size_t BlockAreaOffset(uint32_t count) { return sizeof(CBlockPool) + BitmapBytes(count); }

  // Spacing of blocks of `blockSize` bytes.
  static uint32_t StrideOf(uint32_t blockSize);
  // Bytes a segment of `count` blocks asks of its parent.
  static size_t SegmentBytes(uint32_t blockSize, uint32_t count);
  // Blocks per segment when the caller gives 0 or less.
  static uint32_t DefaultCount(uint32_t blockSize);

 private:
  CBlockPool(uint32_t blockSize, uint32_t count, CAllocator* owner, CAllocator* parent);
  static size_t BitmapBytes(uint32_t count) { return (size_t{count} + 127) / 128 * 16; }
  uint64_t* Bits() const {
    return reinterpret_cast<uint64_t*>(const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(this)) +
                                       sizeof(CBlockPool));
  }
  // A block of this segment, which has room: the head of the free list, else
  // the block at the high-water mark.
  void* TakeHere() {
    uint32_t index = inUse_;
    if (freeHead_ != 0) {
      index = freeHead_ - 1;
      std::memcpy(&freeHead_, BlockArea() + size_t{index} * stride_, sizeof(uint32_t));
    }
    Bits()[index >> 6] |= uint64_t{1} << (index & 63);
    ++inUse_;
    return BlockArea() + size_t{index} * stride_;
  }
  // Take when the segment where the search starts is full.
  void* TakeFromLaterSegment(CBlockPool* segment);
  // Logs a refused release; false.
  static bool RefuseRelease(const void* block);
  CAllocator* GrowthParent() const;

  CAllocator* owner_;   // what the parent reported for this segment's memory
  CAllocator* parent_;  // where later segments come from
  CBlockPool* next_ = nullptr;
  // First segment: the earliest segment that may have room (null: this one).
  // Take starts there; the result is the same as starting at the first.
  CBlockPool* room_ = nullptr;
  uint32_t ordinal_ = 0;  // position in the chain
  uint32_t blockSize_;
  uint32_t inUse_ = 0;
  uint32_t capacity_;
  uint32_t freeHead_ = 0;  // block index + 1; 0 when the list is empty
  uint32_t stride_;
};
static_assert(sizeof(CBlockPool) == 64, "segment record");
