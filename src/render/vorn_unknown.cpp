/*
 * Allocates engine objects and destroys them at the last Release, in-image ones excepted, handing
 * the block back to its owner.
 */
#include "render/vorn_unknown.h"

#include "core/memory/mem_alloc.h"

void* VornUnknown::operator new(size_t size) { return MemAlloc(size); }

void VornUnknown::operator delete(VornUnknown* object, std::destroying_delete_t) {
  if (!object) return;
  // Read before the destructor runs, because the object's fields are gone afterwards.
  CAllocator* owner = object->owner_;
  // The whole object's block, wherever the root lies within it.
  void* block = dynamic_cast<void*>(object);
  object->~VornUnknown();
  FreeToOwner(block, owner);
}

void VornUnknown::operator delete(void* block) noexcept { MemFree(block); }

int32_t VornUnknown::Release() {
  const int32_t left = --refs_;
  if (left <= 0 && !inImage_) {
    delete this;
    return 0;
  }
  return left;
}
