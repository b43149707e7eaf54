#pragma once
// The table of allocator contexts: heap allocators registered by tag, found by
// the first entry with a tag. Its size is fixed; once full, a new tag is not
// registered.
#include <cstdint>

#include "core/memory/heap_allocator.h"

class CContextTable {
 public:
  static constexpr uint32_t kCapacity = 128;

  // The first entry registered under `tag`, registering the next entry when
  // there is none; null when the tag is new and the table is full.
  CHeapAllocator* FindOrRegister(uint32_t tag);
  uint32_t Count() const { return count_; }
  // Index of a registered entry, or -1.
  int IndexOf(const CAllocator* allocator) const;
  // A registered entry, or null.
  CHeapAllocator* At(uint32_t index) { return index < count_ ? &entries_[index] : nullptr; }

 private:
  CHeapAllocator entries_[kCapacity];
  uint32_t count_ = 0;
};
