#include "core/memory/region_heap.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/vm/virtual_memory.h"

namespace {

constexpr size_t kRegionCommitStep = 64 * 1024;

size_t RegionRoundUp(size_t value, size_t step) { return (value + step - 1) / step * step; }

}  // namespace

bool CRegionHeap::Init(void* base, size_t capacity, bool commitOnGrow) {
  // One bit per granule of the whole range is more than the area needs. A
  // committed-on-growth range keeps its bitmap in pages of its own.
  const size_t bitmapBytes =
      RegionRoundUp((capacity / kGranule + 7) / 8, commitOnGrow ? platform::vm::PageSize() : 64);
  base_ = nullptr;
  bits_ = nullptr;
  area_ = nullptr;
  areaSize_ = 0;
  top_ = reached_ = committedArea_ = committedBits_ = 0;
  blocksInUse_ = 0;
  bytesInUse_ = heldBytes_ = 0;
  std::memset(binHead_, 0, sizeof binHead_);
  std::memset(nonEmpty_, 0, sizeof nonEmpty_);
  std::memset(quickHead_, 0, sizeof quickHead_);
  quickMask_ = 0;
  if (base == nullptr || (reinterpret_cast<uintptr_t>(base) & (kGranule - 1)) != 0 ||
      capacity < bitmapBytes + kMinChunk) {
    return false;
  }
  base_ = static_cast<uint8_t*>(base);
  capacity_ = capacity;
  bitmapBytes_ = bitmapBytes;
  bits_ = reinterpret_cast<uint64_t*>(base_);
  area_ = base_ + bitmapBytes_;
  areaSize_ = (capacity - bitmapBytes_) & ~(kGranule - 1);
  // Granule indices are kept in 32 bits.
  if (areaSize_ / kGranule >= UINT32_MAX) areaSize_ = size_t{UINT32_MAX - 1} * kGranule;
  commitOnGrow_ = commitOnGrow;
  if (!commitOnGrow_) std::memset(bits_, 0, bitmapBytes_);
  return true;
}

int CRegionHeap::BinOf(size_t chunkSize) {
  if (chunkSize < kSmallBins * kGranule) return static_cast<int>(chunkSize / kGranule);
  const int fl = std::bit_width(chunkSize) - 1;  // 10 or more
  const int sl = static_cast<int>((chunkSize >> (fl - 2)) & 3);
  const int bin = kSmallBins + (fl - 10) * 4 + sl;
  return bin < kBins ? bin : kBins - 1;
}

void CRegionHeap::Link(Chunk* c, size_t size) {
  const int bin = BinOf(size);
  c->prev = 0;
  c->next = binHead_[bin];
  if (Chunk* head = FromLink(binHead_[bin])) head->prev = LinkOf(c);
  binHead_[bin] = LinkOf(c);
  nonEmpty_[bin >> 6] |= uint64_t{1} << (bin & 63);
}

void CRegionHeap::Unlink(Chunk* c, size_t size) {
  const int bin = BinOf(size);
  if (Chunk* p = FromLink(c->prev)) {
    p->next = c->next;
  } else {
    binHead_[bin] = c->next;
    if (binHead_[bin] == 0) nonEmpty_[bin >> 6] &= ~(uint64_t{1} << (bin & 63));
  }
  if (Chunk* n = FromLink(c->next)) n->prev = c->prev;
}

bool CRegionHeap::Grow(size_t newTop) {
  if (newTop > areaSize_) return false;
  if (!commitOnGrow_ || newTop <= committedArea_) return true;
  const size_t areaTarget = std::min(RegionRoundUp(newTop, kRegionCommitStep), areaSize_);
  const size_t bitsTarget =
      std::min(RegionRoundUp(RegionRoundUp(areaTarget / kGranule, 64) / 8, platform::vm::PageSize()), bitmapBytes_);
  if (bitsTarget > committedBits_) {
    if (!platform::vm::Commit(base_ + committedBits_, bitsTarget - committedBits_)) return false;
    committedBits_ = bitsTarget;
  }
  if (!platform::vm::Commit(area_ + committedArea_, areaTarget - committedArea_)) return false;
  committedArea_ = areaTarget;
  return true;
}

void* CRegionHeap::AllocSlow(size_t size) {
  if (area_ == nullptr || size > areaSize_) return nullptr;
  const size_t need = NeedOf(size);
  const int bin = BinOf(need);

  // First fit in the request's own bin (a large bin mixes sizes).
  Chunk* found = nullptr;
  for (Chunk* c = FromLink(binHead_[bin]); c != nullptr; c = FromLink(c->next)) {
    if ((c->sizeFlags & ~kFlags) >= need) {
      found = c;
      break;
    }
  }
  // Else the head of the next non-empty bin: every chunk there is larger.
  if (found == nullptr) {
    for (int b = bin + 1; b < kBins;) {
      const uint64_t word = nonEmpty_[b >> 6] >> (b & 63);
      if (word == 0) {
        b = (b | 63) + 1;
        continue;
      }
      b += std::countr_zero(word);
      found = FromLink(binHead_[b]);
      break;
    }
  }
  if (found != nullptr) {
    const size_t size0 = found->sizeFlags & ~kFlags;
    Unlink(found, size0);
    if (size0 - need >= kMinChunk) {
      auto* rest = reinterpret_cast<Chunk*>(reinterpret_cast<uint8_t*>(found) + need);
      const size_t restSize = size0 - need;
      rest->sizeFlags = restSize | kPrevInUse;
      std::memcpy(reinterpret_cast<uint8_t*>(rest) + restSize - 8, &restSize, 8);
      Link(rest, restSize);
      found->sizeFlags = need | (found->sizeFlags & kPrevInUse);
    } else {
      auto* next = reinterpret_cast<Chunk*>(reinterpret_cast<uint8_t*>(found) + size0);
      if (reinterpret_cast<uint8_t*>(next) != area_ + top_) next->sizeFlags |= kPrevInUse;
    }
    heldBytes_ += found->sizeFlags & ~kFlags;
    return Hand(found, size);
  }

  // Else the untouched top, while the waiting chunks are few next to the
  // blocks in use: splitting them would leave remnants that no request takes.
  if (WaitingBytes() <= bytesInUse_ / kWaitingShare) {
    if (void* block = TakeTop(need, size)) return block;
  }

  // Else the smallest larger waiting chunk, split; the rest waits on its list.
  const uint64_t larger =
      need < kSmallBins * kGranule ? quickMask_ & ~((uint64_t{2} << (need / kGranule)) - 1) : 0;
  if (larger != 0) {
    const auto b = static_cast<size_t>(std::countr_zero(larger));
    Chunk* c = FromLink(quickHead_[b]);
    quickHead_[b] = c->next;
    if (c->next == 0) quickMask_ &= ~(uint64_t{1} << b);
    const size_t size0 = b * kGranule;
    if (size0 - need >= kMinChunk) {
      // Both parts stay marked in use for their neighbours, as waiting chunks are.
      auto* rest = reinterpret_cast<Chunk*>(reinterpret_cast<uint8_t*>(c) + need);
      rest->sizeFlags = (size0 - need) | kInUse | kPrevInUse;
      c->sizeFlags = need | (c->sizeFlags & kFlags);
      PushQuick(rest, size0 - need);
    }
    return Hand(c, size);
  }

  // Waiting chunks are merged before the heap grows for a request.
  if (quickMask_ != 0) {
    FlushQuickLists();
    return Alloc(size);
  }

  return TakeTop(need, size);
}

void* CRegionHeap::TakeTop(size_t need, size_t size) {
  // The chunk before the top is always in use: a free chunk that reaches the
  // top is given back to it.
  if (need > areaSize_ - top_ || !Grow(top_ + need)) return nullptr;
  Chunk* c = ChunkAt(top_);
  c->sizeFlags = need | kPrevInUse;
  top_ += need;
  heldBytes_ += need;
  return Hand(c, size);
}

void CRegionHeap::Merge(Chunk* c, size_t size) {
  heldBytes_ -= size;
  if (!(c->sizeFlags & kPrevInUse)) {
    uint64_t prevSize;
    std::memcpy(&prevSize, reinterpret_cast<uint8_t*>(c) - 8, 8);
    auto* prev = reinterpret_cast<Chunk*>(reinterpret_cast<uint8_t*>(c) - prevSize);
    Unlink(prev, prevSize);
    size += prevSize;
    c = prev;
  }
  const size_t offset = reinterpret_cast<uint8_t*>(c) - area_;
  if (offset + size == top_) {
    if (top_ > reached_) reached_ = top_;
    top_ = offset;
    return;
  }
  auto* next = reinterpret_cast<Chunk*>(reinterpret_cast<uint8_t*>(c) + size);
  if (!(next->sizeFlags & kInUse)) {
    const size_t nextSize = next->sizeFlags & ~kFlags;
    Unlink(next, nextSize);
    size += nextSize;
    next = reinterpret_cast<Chunk*>(reinterpret_cast<uint8_t*>(c) + size);
  }
  // The chunk after a free chunk is in use or is the top, never free.
  if (reinterpret_cast<uint8_t*>(next) != area_ + top_) next->sizeFlags &= ~kPrevInUse;
  c->sizeFlags = size | kPrevInUse;
  std::memcpy(reinterpret_cast<uint8_t*>(c) + size - 8, &size, 8);
  Link(c, size);
}

void CRegionHeap::FlushQuickLists() {
  for (uint32_t& head : quickHead_) {
    while (head != 0) {
      Chunk* c = FromLink(head);
      head = c->next;
      Merge(c, c->sizeFlags & ~kFlags);
    }
  }
  quickMask_ = 0;
}

void CRegionHeap::SetQuickLists(bool on) {
  if (!on) FlushQuickLists();
  quickLimit_ = on ? kSmallBins * kGranule : 0;
}

size_t CRegionHeap::QuickChunks() const {
  size_t count = 0;
  for (uint32_t head : quickHead_) {
    for (uint32_t link = head; link != 0; link = FromLink(link)->next) ++count;
  }
  return count;
}

size_t CRegionHeap::UsableSize(const void* block) const {
  const Chunk* c = LiveChunk(block);
  return c == nullptr ? 0 : (c->sizeFlags & ~kFlags) - sizeof(Chunk);
}

void CRegionHeap::Reset() {
  if (area_ == nullptr) return;
  if (commitOnGrow_) {
    platform::vm::Decommit(base_, committedBits_);
    platform::vm::Decommit(area_, committedArea_);
    committedBits_ = 0;
    committedArea_ = 0;
    reached_ = 0;
  } else {
    std::memset(bits_, 0, std::min(bitmapBytes_, RegionRoundUp(RegionRoundUp(top_ / kGranule, 64) / 8, 8)));
  }
  top_ = 0;
  blocksInUse_ = 0;
  bytesInUse_ = 0;
  heldBytes_ = 0;
  std::memset(binHead_, 0, sizeof binHead_);
  std::memset(nonEmpty_, 0, sizeof nonEmpty_);
  std::memset(quickHead_, 0, sizeof quickHead_);
  quickMask_ = 0;
}
