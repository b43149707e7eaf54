#pragma once
// The physics kit's memory: two raw hooks (allocate, release) that every
// block of the kit goes through (its own objects, the library's, the
// containers of both), an optional memory manager that counts blocks per
// memory class, and the reference-counted base of every kit object.
//
// With no hooks set the kit uses the runtime heap. The game points the hooks
// at the engine allocator while a level's kit runs (StartPhysicsKit) and
// takes them back at the stop; each block remembers the release function of
// the hooks that served it, so a block is always given back where it came
// from. "Outstanding" counts the blocks served by hooks that are still held.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace kit {

using RawAllocFunction = void* (*)(size_t size);
using RawReleaseFunction = void (*)(void* block);

// Sets the raw hooks; null for either restores the runtime heap for both.
// Blocks served before keep their own release function.
void SetMemoryHooks(RawAllocFunction allocate, RawReleaseFunction release);
bool MemoryHooksSet();

// Blocks (and their bytes) served by hooks and not yet released.
size_t HookBlocksOutstanding();
size_t HookBytesOutstanding();

// Memory classes the kit counts separately (the numbers are the kit's own).
inline constexpr int kMemClassDefault = 0;
inline constexpr int kMemClassWorkingArea = 0x11;
inline constexpr int kMemClassErrorReport = 0x15;
inline constexpr int kMemClassObjects = 0x20;
inline constexpr int kMemClassContainers = 0x21;
inline constexpr int kMemClassLibrary = 0x22;
inline constexpr int kMemClassCount = 0x40;

// The kit's memory manager: counts blocks and bytes per memory class. The
// base system (kit_base_system.h) runs with one; without one blocks are
// served and released the same way, uncounted.
class MemoryManager {
 public:
  MemoryManager();
  size_t BlocksInUse(int memClass) const;
  size_t BytesInUse(int memClass) const;
  size_t TotalBlocksInUse() const;
  // Called by KitAlloc and KitFree.
  void Count(size_t size, int memClass, bool allocated);

 private:
  size_t blocks_[kMemClassCount];
  size_t bytes_[kMemClassCount];
};

// Kit memory of a class (through the running base system's manager, if any).
// Never null: a refused request stops the program as the engine allocator does.
void* KitAlloc(size_t size, int memClass = kMemClassDefault);
void KitFree(void* block, int memClass = kMemClassDefault);

// The working area handed to the kit (kept, not used by this library).
void SetWorkingArea(void* block, size_t size);
void* GetWorkingArea();
size_t GetWorkingAreaSize();

// Base of every kit object: a 16-bit memory size (0 for an object that does
// not own its memory: on the stack, static, a member, or placed in memory its
// builder frees) and a 16-bit reference count starting at 1. An object is
// released, never deleted: at reference count 0 an object with a memory size
// is destroyed and its memory given back to the kit. An object made with
// `new` records its size itself; one placed in KitAlloc memory records it
// with SetMemSize. ReferencedObject must be the first base of every class
// derived from it.
class ReferencedObject {
 public:
  ReferencedObject();
  virtual ~ReferencedObject();
  ReferencedObject(const ReferencedObject&) = delete;
  ReferencedObject& operator=(const ReferencedObject&) = delete;

  void AddReference();
  void RemoveReference();
  uint16_t GetReferenceCount() const { return refCount_; }
  uint16_t GetMemSize() const { return memSize_; }
  void SetMemSize(uint16_t size) { memSize_ = size; }

  static void* operator new(size_t size);
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void* block);
  static void operator delete(void*, void*) noexcept {}

 private:
  uint16_t memSize_;
  uint16_t refCount_;
};

// Standard-container allocator over kit memory.
template <class T>
struct KitAllocator {
  using value_type = T;
  KitAllocator() = default;
  template <class U>
  KitAllocator(const KitAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(KitAlloc(n * sizeof(T), kMemClassContainers));
  }
  void deallocate(T* p, size_t) { KitFree(p, kMemClassContainers); }
  template <class U>
  bool operator==(const KitAllocator<U>&) const {
    return true;
  }
};

}  // namespace kit
