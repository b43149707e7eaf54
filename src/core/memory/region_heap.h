#pragma once
// A boundary-tag heap over one fixed address range.
//
// It serves the engine heap (a large reserved range committed as it grows and
// dropped whole at every change of application state), the heap of the
// platform's allocation hooks, and the 256 KB private heap of the platform
// libraries (a region committed at once). The heap never asks for memory
// outside its range: a request that does not fit returns null.
//
// Chunks are multiples of 16 bytes and start on 16-byte boundaries; every block
// handed out is 16-byte aligned. A chunk carries a 16-byte head (size with an
// in-use and a previous-in-use flag, then the requested size while in use or
// the free-list links while free) and a free chunk repeats its size in its last
// 8 bytes so that its successor can merge with it. Free-list links are 32-bit
// granule indices into the range, not pointers. Free chunks are kept in 64
// exact bins below 1 KB and in four bins per power of two above; a request is
// served by the first chunk of its own bin that fits, else by the head of the
// next non-empty bin, else from the untouched top of the range. A freed chunk
// merges with free neighbours, and a chunk that reaches the top goes back to it.
//
// A side bitmap with one bit per 16-byte granule marks the start of every chunk
// in use. Size queries and frees test it first, so an address that is not a
// live block of this heap (a foreign pointer, a pointer into a block, a block
// already freed) is answered "unknown" and left alone, never trusted.
//
// Quick lists (off unless the owner turns them on): a freed chunk of less than
// 1 KB is not merged at once but waits, still marked in use for its
// neighbours and no longer live, on a list of its exact size, and serves the
// next request of that size. A request that finds nothing on its list nor in
// the bins takes from the untouched top while the waiting chunks hold at most
// a quarter of the bytes in use (so waiting chunks grow the heap by no more
// than that share). Past that share, or when the top cannot hold the request,
// it takes the smallest larger waiting chunk, whose rest waits on the list of
// its own size; when there is none, every waiting chunk is freed and merged
// before the heap takes from the top, so a request never fails while waiting
// chunks could serve it.
//
// No locking: the owner serialises access where threads meet.
#include <cstddef>
#include <cstdint>
#include <cstring>

class CRegionHeap {
 public:
  // Answer of BlockSize for an address that is not a live block of this heap.
  static constexpr size_t kUnknownSize = ~size_t{0};

  CRegionHeap() = default;
  CRegionHeap(const CRegionHeap&) = delete;
  CRegionHeap& operator=(const CRegionHeap&) = delete;

  // Places the heap over [base, base + capacity); base is 16-byte aligned.
  // With `commitOnGrow` the range is only reserved and pages are committed as
  // the heap grows (and decommitted by Reset); otherwise the whole range is
  // usable already. Returns false when the range is too small to hold a block.
  bool Init(void* base, size_t capacity, bool commitOnGrow);
  bool IsInitialised() const { return area_ != nullptr; }

  // A 16-byte aligned block of at least `size` bytes, or null when the range
  // cannot hold it.
  void* Alloc(size_t size) {
    if (void* block = AllocWaiting(size)) return block;
    return AllocSlow(size);
  }
  // Alloc when a waiting chunk of exactly the size needed serves it (still
  // marked in use, so it is handed out as it stands); else null.
  void* AllocWaiting(size_t size) {
    if (size <= kQuickMaxAsked) {
      const size_t bin = NeedOf(size) / kGranule;
      if (quickHead_[bin] != 0) return TakeQuick(bin, size);
    }
    return nullptr;
  }
  // Frees a live block; false (and nothing done) for any other address.
  bool Free(void* block) {
    Chunk* c = LiveChunk(block);
    if (c == nullptr) return false;
    Release(c);
    return true;
  }
  // Frees a live block when `accept(asked size)` agrees; false (and nothing
  // done) for any other address or when it refuses. Nothing outside a live
  // block is read before `accept` is called.
  template <typename Accept>
  bool FreeIf(void* block, Accept accept) {
    // LiveChunk's tests, written out so that the chunk is known to exist.
    const auto a = reinterpret_cast<uintptr_t>(block);
    const size_t offset = a - reinterpret_cast<uintptr_t>(area_) - sizeof(Chunk);
    if ((a & (kGranule - 1)) != 0 || offset >= top_ || !TestBit(offset / kGranule)) return false;
    Chunk* c = ChunkAt(offset);
    if (!accept(static_cast<size_t>(AskedOf(c)))) return false;
    ClearBit(offset / kGranule);
    ReleaseCleared(c);
    return true;
  }
  // The size asked for when the block was allocated; kUnknownSize when the
  // address is not a live block of this heap.
  size_t BlockSize(const void* block) const {
    const Chunk* c = LiveChunk(block);
    return c == nullptr ? kUnknownSize : static_cast<size_t>(AskedOf(c));
  }
  // Bytes usable in a live block (at least its asked size); 0 otherwise.
  size_t UsableSize(const void* block) const;
  // Whether the address lies in the part of the range blocks are carved from.
  bool Contains(const void* address) const {
    return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(area_) < areaSize_;
  }
  // Drops every block at once and gives committed pages back.
  void Reset();
  // Turns the quick lists on or off (off merges every waiting chunk).
  void SetQuickLists(bool on);
  // Chunks waiting on the quick lists (counted by walking them).
  size_t QuickChunks() const;

  size_t BlocksInUse() const { return blocksInUse_; }
  size_t BytesInUse() const { return bytesInUse_; }
  // Bytes of the chunks waiting on the quick lists.
  size_t WaitingBytes() const { return heldBytes_ - bytesInUse_; }
  // Bytes of the range blocks are carved from.
  size_t AreaSize() const { return areaSize_; }
  // Bytes taken from the start of the area so far: live blocks, waiting and
  // free chunks.
  size_t GrownBytes() const { return top_; }
  // The address from which the area is known to read zero: the highest top
  // reached since the pages were last given back (committed-on-growth heaps:
  // fresh pages read zero, and the heap writes nothing above its top). Any
  // other heap reports the end of its area.
  const uint8_t* ZeroFrom() const {
    return area_ + (commitOnGrow_ ? (top_ > reached_ ? top_ : reached_) : areaSize_);
  }

 private:
  static constexpr size_t kGranule = 16;
  static constexpr size_t kMinChunk = 32;
  static constexpr int kSmallBins = 64;
  static constexpr int kBins = 192;
  static constexpr uint64_t kInUse = 1;
  static constexpr uint64_t kPrevInUse = 2;
  static constexpr uint64_t kFlags = kInUse | kPrevInUse;
  // The top serves a request that nothing else fits while the waiting chunks
  // hold at most 1 / kWaitingShare of the bytes in use.
  static constexpr size_t kWaitingShare = 4;

  struct Chunk {
    uint64_t sizeFlags;
    // Free or waiting: granule index + 1 of the next and previous chunk of its
    // list (0: none). In use: the size asked for, over both.
    uint32_t next;
    uint32_t prev;
  };
  static_assert(sizeof(Chunk) == 16);
  // Largest request whose chunk is below 1 KB, the sizes the quick lists keep.
  static constexpr size_t kQuickMaxAsked = kSmallBins * kGranule - kGranule - sizeof(Chunk);

  static uint64_t AskedOf(const Chunk* c) {
    uint64_t asked;
    std::memcpy(&asked, &c->next, sizeof asked);
    return asked;
  }
  static size_t NeedOf(size_t size) {
    const size_t need = (size + sizeof(Chunk) + kGranule - 1) & ~(kGranule - 1);
    return need < kMinChunk ? kMinChunk : need;
  }

  static int BinOf(size_t chunkSize);
  Chunk* ChunkAt(size_t offset) const { return reinterpret_cast<Chunk*>(area_ + offset); }
  uint32_t LinkOf(const Chunk* c) const {
    return static_cast<uint32_t>((reinterpret_cast<const uint8_t*>(c) - area_) / kGranule + 1);
  }
  Chunk* FromLink(uint32_t link) const { return link ? ChunkAt((link - 1) * kGranule) : nullptr; }
  // The chunk of a live block, or null for any other address.
  Chunk* LiveChunk(const void* block) const {
    const auto a = reinterpret_cast<uintptr_t>(block);
    const size_t offset = a - reinterpret_cast<uintptr_t>(area_) - sizeof(Chunk);
    // Below the area the offset wraps; a null area has a top of 0.
    if ((a & (kGranule - 1)) != 0 || offset >= top_) return nullptr;
    if (!TestBit(offset / kGranule)) return nullptr;
    return ChunkAt(offset);
  }
  // Hands out the head of a quick list. A waiting chunk is still marked in
  // use for its neighbours and its size is the list's.
  void* TakeQuick(size_t bin, size_t asked) {
    Chunk* c = ChunkAt((quickHead_[bin] - 1) * kGranule);
    const uint32_t next = c->next;
    quickHead_[bin] = next;
    if (next == 0) quickMask_ &= ~(uint64_t{1} << bin);
    SetBit(static_cast<size_t>(reinterpret_cast<uint8_t*>(c) - area_) / kGranule);
    const uint64_t askedWord = asked;  // the requested size sits in the links' place
    std::memcpy(&c->next, &askedWord, sizeof askedWord);
    ++blocksInUse_;
    bytesInUse_ += bin * kGranule;
    return c + 1;
  }
  // Puts a chunk that is no longer live on the quick list of its size.
  void PushQuick(Chunk* c, size_t size) {
    const size_t bin = size / kGranule;
    c->next = quickHead_[bin];
    quickHead_[bin] = LinkOf(c);
    quickMask_ |= uint64_t{1} << bin;
  }
  void* Hand(Chunk* c, size_t asked) {
    SetBit(static_cast<size_t>(reinterpret_cast<uint8_t*>(c) - area_) / kGranule);
    c->sizeFlags |= kInUse;
    const uint64_t askedWord = asked;  // the requested size sits in the links' place
    std::memcpy(&c->next, &askedWord, sizeof askedWord);
    ++blocksInUse_;
    bytesInUse_ += c->sizeFlags & ~kFlags;
    return c + 1;
  }
  // Frees a live chunk: onto its quick list, or merged.
  void Release(Chunk* c) {
    ClearBit(static_cast<size_t>(reinterpret_cast<uint8_t*>(c) - area_) / kGranule);
    ReleaseCleared(c);
  }
  // Release for a chunk whose bit is already cleared.
  void ReleaseCleared(Chunk* c) {
    const size_t size = c->sizeFlags & ~kFlags;
    --blocksInUse_;
    bytesInUse_ -= size;
    if (size < quickLimit_) {
      PushQuick(c, size);
      return;
    }
    Merge(c, size);
  }
  void* AllocSlow(size_t size);
  // A chunk of `need` bytes from the untouched top; null when the range cannot
  // hold it.
  void* TakeTop(size_t need, size_t size);
  bool TestBit(size_t granule) const { return (bits_[granule >> 6] >> (granule & 63)) & 1; }
  void SetBit(size_t granule) { bits_[granule >> 6] |= uint64_t{1} << (granule & 63); }
  void ClearBit(size_t granule) { bits_[granule >> 6] &= ~(uint64_t{1} << (granule & 63)); }
  void Link(Chunk* c, size_t size);
  void Unlink(Chunk* c, size_t size);
  bool Grow(size_t newTop);
  // Frees a chunk that is no longer live: merges it with free neighbours and
  // the top.
  void Merge(Chunk* c, size_t size);
  void FlushQuickLists();

  uint8_t* base_ = nullptr;
  uint64_t* bits_ = nullptr;
  uint8_t* area_ = nullptr;
  size_t capacity_ = 0;
  size_t bitmapBytes_ = 0;
  size_t areaSize_ = 0;
  size_t top_ = 0;
  size_t reached_ = 0;  // highest top_ a merge lowered since Init or the last Reset
  size_t committedArea_ = 0;
  size_t committedBits_ = 0;
  bool commitOnGrow_ = false;
  // 32 bits: every block spans at least two of the area's 32-bit granule
  // indices. (A counter of its own width also keeps GCC from pairing the two
  // counters' updates into vector code, which costs more than it saves.)
  uint32_t blocksInUse_ = 0;
  size_t bytesInUse_ = 0;
  // Chunk bytes marked in use: live blocks and waiting chunks. Moving a chunk
  // between the two leaves it unchanged, so the fast paths never touch it.
  size_t heldBytes_ = 0;
  uint32_t binHead_[kBins] = {};
  uint64_t nonEmpty_[kBins / 64] = {};
  size_t quickLimit_ = 0;  // freed chunks below this size wait: 1 KB with quick lists on, else 0
  uint32_t quickHead_[kSmallBins] = {};  // by chunk size / 16; links as in the bins
  uint64_t quickMask_ = 0;  // a bit per non-empty quick list
};
