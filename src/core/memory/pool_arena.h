#pragma once
// A reserved address range from which the segments of one size-class pool are
// carved. Memory is committed from the start as segments are asked for (each
// request rounded up to 16 bytes) and goes back to the system only when the
// whole arena is decommitted by the heap reset. Giving back a single segment
// does nothing.
#include <cstddef>
#include <cstdint>

#include "core/memory/allocator.h"

class CPoolArena : public CAllocator {
 public:
  // Reserves a range of its own of `reserveBytes`, released by the destructor.
  explicit CPoolArena(size_t reserveBytes);
  // Works over [start, start + bytes), a page-aligned part of a range reserved
  // by the caller; the destructor leaves it alone.
  CPoolArena(void* start, size_t bytes);
  ~CPoolArena();
  CPoolArena(const CPoolArena&) = delete;
  CPoolArena& operator=(const CPoolArena&) = delete;

  // The next `size` bytes (rounded up to 16) of the arena; the owner is the
  // arena. An arena that cannot hold the request is out of memory: a fatal stop.
  void* Alloc(size_t size, CAllocator** owner) override;
  // Does nothing; the memory comes back with DecommitAll.
  bool Free(void* block) override;
  // Gives every committed page back; the arena starts empty again.
  void DecommitAll();

  uint8_t* Start() const { return start_; }
  size_t Reserved() const { return reserved_; }
  // Bytes handed out from the start.
  size_t Committed() const { return committed_; }
  bool ContainsCommitted(const void* address) const {
    const auto a = reinterpret_cast<uintptr_t>(address);
    const auto lo = reinterpret_cast<uintptr_t>(start_);
    return start_ != nullptr && a >= lo && a < lo + committed_;
  }

 private:
  uint8_t* start_ = nullptr;
  size_t reserved_ = 0;
  size_t committed_ = 0;
  size_t pagesCommitted_ = 0;  // bytes of whole pages actually committed
  bool ownsRange_ = false;
};
