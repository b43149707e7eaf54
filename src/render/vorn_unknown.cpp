#include "render/vorn_unknown.h"

#include "core/memory/mem_alloc.h"
#include "core/memory/mem_fatal.h"

void* VornUnknown::operator new(size_t size) {
  void* p = MemAlloc(size);
  if (!p) MemFatal(kMemFatalOutOfMemory);
  return p;
}

void VornUnknown::operator delete(VornUnknown* object, std::destroying_delete_t) {
  CAllocator* owner = object->owner_;
  object->~VornUnknown();
  FreeToOwner(object, owner);
}

void VornUnknown::operator delete(void* block) noexcept { MemFree(block); }
