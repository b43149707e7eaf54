/*
 * Manages the chain of segments behind a block pool, while the header's inline code hands out and
 * takes back single blocks. Create places a record and its blocks in one piece of parent memory,
 * and a full chain grows by one such segment. A release finds the segment by address and turns the
 * offset into an index for the header's check. The first segment stands for the whole pool: it
 * remembers where to look for room and gives the later segments back.
 */
#include "core/memory/block_pool.h"

#include <cstring>

#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/memory_manager.h"

namespace {

// Keeps segment arithmetic far from 32-bit overflow.
constexpr uint32_t kMaxBlocksPerSegment = 1u << 24;
constexpr uint32_t kMaxBlockSize = 1u << 20;

}  // namespace

uint32_t CBlockPool::StrideOf(uint32_t blockSize) {
  // Size 20 gives 32 and size 0 gives 16. The minimum of 16 leaves room for the link at byte 0 and
  // the free mark at byte 8.
  const uint32_t size = blockSize == 0 ? 4 : blockSize;
  return (size + 15) & ~15u;
}

uint32_t CBlockPool::DefaultCount(uint32_t blockSize) {
  return blockSize < 16 ? 16 : blockSize < 64 ? 8 : 4;
}

size_t CBlockPool::SegmentBytes(uint32_t blockSize, uint32_t count) {
  return sizeof(CBlockPool) + size_t{count} * StrideOf(blockSize);
}

CBlockPool::CBlockPool(uint32_t blockSize, uint32_t count, CAllocator* owner, CAllocator* parent)
    : owner_(owner), parent_(parent), blockSize_(blockSize), capacity_(count), stride_(StrideOf(blockSize)) {}

CBlockPool* CBlockPool::Create(uint32_t blockSize, int32_t blocksPerSegment, CAllocator* parent) {
  if (blockSize > kMaxBlockSize) {
    LOG_ERROR(logcat::kCore, "block pool: block size %u refused", static_cast<unsigned>(blockSize));
    return nullptr;
  }
  uint32_t count = blocksPerSegment <= 0 ? DefaultCount(blockSize) : static_cast<uint32_t>(blocksPerSegment);
  if (count > kMaxBlocksPerSegment) count = kMaxBlocksPerSegment;
  if (parent == nullptr) parent = &CMemoryManager::Get();
  CAllocator* owner = nullptr;
  void* memory = parent->Alloc(SegmentBytes(blockSize, count), &owner);
  if (memory == nullptr) return nullptr;
  if ((reinterpret_cast<uintptr_t>(memory) & 15) != 0) {
    // Blocks must be 16-byte aligned; a parent that cannot give that is unusable.
    FreeToOwner(memory, owner);
    LOG_ERROR(logcat::kCore, "block pool: parent gave a misaligned segment");
    return nullptr;
  }
  return new (memory) CBlockPool(blockSize, count, owner, parent);
}

CBlockPool::~CBlockPool() { ReleaseSegments(); }

void CBlockPool::operator delete(CBlockPool* pool, std::destroying_delete_t) {
  // The owner must be read first, because the record lies inside the memory being given back and
  // its lifetime ends with the destructor call.
  CAllocator* owner = pool->owner_;
  pool->~CBlockPool();
  FreeToOwner(pool, owner);
}

bool CBlockPool::HoldsAddress(const void* address) const {
  const auto a = reinterpret_cast<uintptr_t>(address);
  const auto lo = reinterpret_cast<uintptr_t>(BlockArea());
  // The range covers the full capacity, so a block not yet handed out counts as held; FreeBlockAt
  // refuses it by the high-water mark.
  return a >= lo && a < lo + size_t{capacity_} * stride_;
}

CAllocator* CBlockPool::GrowthParent() const {
  CMemoryManager& manager = CMemoryManager::Get();
  if (parent_ == &manager && !manager.IsEngineMemory(this)) return &manager.RuntimeAllocator();
  return parent_;
}

void* CBlockPool::TakeFromLaterSegment(CBlockPool* segment) {
  while (segment->inUse_ == segment->capacity_) {
    if (segment->next_ == nullptr) {
      segment->next_ = Create(blockSize_, static_cast<int32_t>(capacity_), GrowthParent());
      if (segment->next_ == nullptr) return nullptr;
      // Create stored the growth parent here; the pool's own parent is put back.
      segment->next_->parent_ = parent_;
      segment->next_->ordinal_ = segment->ordinal_ + 1;
    }
    segment = segment->next_;
  }
  // Each segment before this one is full, so the next Take can start here until a release in an
  // earlier segment moves room_ back.
  room_ = segment;
  return segment->TakeHere();
}

bool CBlockPool::Free(void* block) {
  for (CBlockPool* segment = this; segment != nullptr; segment = segment->next_) {
    if (segment->HoldsAddress(block)) return FreeInSegment(segment, block);
  }
  return false;
}

bool CBlockPool::FreeInSegment(CBlockPool* segment, void* block) {
  if (!segment->HoldsAddress(block)) return false;
  const size_t offset = static_cast<uint8_t*>(block) - segment->BlockArea();
  // With a stride of 32, offset 64 is block 2, while offset 40 points inside block 1 and is
  // refused.
  if (offset % stride_ != 0) return RefuseRelease(block);
  return FreeIndex(segment, static_cast<uint32_t>(offset / stride_));
}

bool CBlockPool::RefuseRelease(const void* block) {
  LOG_WARN(logcat::kCore, "block pool: release of %p refused (not a block in use)", block);
  return false;
}

void* CBlockPool::Alloc(size_t size, CAllocator** owner) {
  if (size > blockSize_) return nullptr;
  void* block = Take();
  if (owner != nullptr && block != nullptr) *owner = this;
  return block;
}

void CBlockPool::ReleaseSegments() {
  CBlockPool* segment = next_;
  next_ = nullptr;
  room_ = this;
  while (segment != nullptr) {
    CBlockPool* following = segment->next_;
    // The destructor calls ReleaseSegments too, so the segment is unlinked first; otherwise it
    // would delete the rest of the chain that this loop still walks.
    segment->next_ = nullptr;
    delete segment;
    segment = following;
  }
  inUse_ = 0;
  freeHead_ = 0;
  highWater_ = 0;
}

uint32_t CBlockPool::FreeListLength() const {
  uint32_t length = 0;
  // The length test ends the walk if the links form a loop; the result is then capacity_ + 1.
  for (uint32_t link = freeHead_; link != 0 && length <= capacity_; ++length) {
    std::memcpy(&link, BlockArea() + size_t{link - 1} * stride_, sizeof(uint32_t));
  }
  return length;
}
