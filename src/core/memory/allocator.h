#pragma once
// The allocator interface shared by the memory manager, the heap allocators,
// the pool arenas and the block pools.
#include <cstddef>

class CAllocator {
 public:
  // A block of at least `size` bytes, or null. When `owner` is given it
  // receives the allocator that now owns the block (the one whose Free takes it
  // back).
  virtual void* Alloc(size_t size, CAllocator** owner) = 0;
  // Takes a block back; true when this allocator (or one it delegates to)
  // accepted it, false when it does not know the block.
  virtual bool Free(void* block) = 0;

 protected:
  CAllocator() = default;
  CAllocator(const CAllocator&) = default;
  CAllocator& operator=(const CAllocator&) = default;
  ~CAllocator() = default;
};

// Gives `object` back through `owner`'s Free, or through MemFree when no owner
// was recorded. Null is ignored.
void FreeToOwner(void* object, CAllocator* owner);

// Base of engine classes whose `new` and `delete` go through MemAlloc and
// MemFree (single and array forms). The global operators are left alone, so the
// standard library keeps the system heap.
class CMemObject {
 public:
  static void* operator new(size_t size);
  static void* operator new[](size_t size);
  static void operator delete(void* block) noexcept;
  static void operator delete[](void* block) noexcept;
};
