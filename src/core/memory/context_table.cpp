/*
 * Looks up heap allocators by linear scan and registers new tags in order; entries are not
 * removed, so their indices stay fixed.
 */
#include "core/memory/context_table.h"

CHeapAllocator* CContextTable::FindOrRegister(uint32_t tag) {
  for (uint32_t i = 0; i < count_; ++i) {
    if (entries_[i].Tag() == tag) return &entries_[i];
  }
  // Known tags are still found when the table is full.
  if (count_ == kCapacity) return nullptr;
  CHeapAllocator* entry = &entries_[count_++];
  entry->SetTag(tag);
  return entry;
}

int CContextTable::IndexOf(const CAllocator* allocator) const {
  for (uint32_t i = 0; i < count_; ++i) {
    if (allocator == &entries_[i]) return static_cast<int>(i);
  }
  return -1;
}
