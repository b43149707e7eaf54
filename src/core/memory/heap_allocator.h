#pragma once
// Allocator contexts of the engine heap. Every heap allocator allocates from
// the same engine heap; its 32-bit tag (a name hash) only tells contexts apart.
#include <cstddef>
#include <cstdint>

#include "core/memory/allocator.h"

class CHeapAllocator : public CAllocator {
 public:
  CHeapAllocator() = default;
  explicit constexpr CHeapAllocator(uint32_t tag) : tag_(tag) {}

  // A block of the engine heap; the owner is this allocator. Running out of
  // memory is a fatal stop. Before the engine heap exists the runtime heap
  // serves, and the owner reported is the runtime-heap allocator.
  void* Alloc(size_t size, CAllocator** owner) override;
  // A pool block goes back to its pool; a live block of the engine heap is
  // freed; anything else is refused (false) and left alone.
  bool Free(void* block) override;

  uint32_t Tag() const { return tag_; }
  void SetTag(uint32_t tag) { tag_ = tag; }

 private:
  uint32_t tag_ = 0;
};

// The runtime heap (the C++ runtime's allocator) as an allocator: what is built
// before the engine heap exists, and what must outlive every heap reset.
class CRuntimeHeapAllocator : public CAllocator {
 public:
  // 16-byte aligned; null when the runtime heap has no memory.
  void* Alloc(size_t size, CAllocator** owner) override;
  bool Free(void* block) override;
};
