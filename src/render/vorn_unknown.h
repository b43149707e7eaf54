#pragma once
// The root of every engine object: typed by the name hash of its class name,
// reference counted, named by a name hash, and freed through the allocator
// that served its memory.
//
// Type hashes are CrcString of the class names, fixed at compile time; a
// class answers IsType for its own hash and those of all its engine
// ancestors, and GetType gives its own.
//
// An object made with `new` takes its memory from MemAlloc and has no owner
// allocator; one made with VornNew takes it from the memory manager and keeps
// the allocator that served it. Either way the last Release (or `delete`)
// runs the destructor and gives the block back to the owner, or to MemFree
// when there is none. Objects built from a level package's records are
// in-image: their memory is the package's, and a release never frees them.
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "core/memory/allocator.h"
#include "core/memory/memory_manager.h"
#include "core/text/crc_string.h"

inline constexpr uint32_t kTypeVornUnknown = CrcStringConst("VornUnknown");
inline constexpr uint32_t kTypeVornBaseNode = CrcStringConst("VornBaseNode");
inline constexpr uint32_t kTypeVornObject = CrcStringConst("VornObject");
inline constexpr uint32_t kTypeVornCamera = CrcStringConst("VornCamera");
inline constexpr uint32_t kTypeVornMesh = CrcStringConst("VornMesh");
inline constexpr uint32_t kTypeVornSkinMesh = CrcStringConst("VornSkinMesh");
inline constexpr uint32_t kTypeVornPaletteMesh = CrcStringConst("VornPaletteMesh");
inline constexpr uint32_t kTypeVornPolySoup = CrcStringConst("VornPolySoup");
inline constexpr uint32_t kTypeVornAABB = CrcStringConst("VornAABB");

class VornUnknown {
 public:
  VornUnknown() = default;
  // A copy has the source's name, a count of 1 and no owner allocator.
  VornUnknown(const VornUnknown& other) : nameHash_(other.nameHash_) {}
  VornUnknown& operator=(const VornUnknown&) = delete;
  virtual ~VornUnknown() = default;

  // Engine objects live in engine memory. `delete` runs the destructor and
  // frees the block through its owner allocator.
  static void* operator new(size_t size);
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(VornUnknown* object, std::destroying_delete_t);
  // Only for a construction that does not finish: the block goes back
  // unconstructed.
  static void operator delete(void* block) noexcept;
  static void operator delete(void*, void*) noexcept {}

  // A new object of the same kind (the root and the plain tree node have no
  // copy: null).
  virtual VornUnknown* Clone() const { return nullptr; }
  virtual bool IsType(uint32_t typeHash) const { return typeHash == kTypeVornUnknown; }
  virtual uint32_t GetType() const { return kTypeVornUnknown; }
  // Stores CrcString of the name (0 for null).
  virtual void SetName(const char* name) { nameHash_ = name ? CrcString(0, name) : 0; }

  void AddRef() { ++refs_; }
  // Drops one reference; at 0 the object is deleted (unless it is in-image)
  // and 0 is returned, else the count left.
  int32_t Release();
  int32_t RefCount() const { return refs_; }
  void SetRefCount(int32_t refs) { refs_ = refs; }
  uint32_t NameHash() const { return nameHash_; }
  void SetNameHash(uint32_t hash) { nameHash_ = hash; }
  bool InImage() const { return inImage_; }
  void SetInImage(bool inImage) { inImage_ = inImage; }
  CAllocator* OwnerAllocator() const { return owner_; }
  void SetOwnerAllocator(CAllocator* owner) { owner_ = owner; }

 private:
  CAllocator* owner_ = nullptr;
  int32_t refs_ = 1;
  uint32_t nameHash_ = 0;
  bool inImage_ = false;
};

// Makes a T in a block from `allocator` and records the allocator as the
// object's owner.
template <class T, class... Args>
T* VornNewIn(CAllocator& allocator, Args&&... args) {
  static_assert(alignof(T) <= 16, "engine blocks are aligned to 16 bytes");
  // Blocks of the small-size pools are not aligned for objects; engine
  // objects are all larger than the largest pooled size.
  static_assert(sizeof(T) > CMemoryManager::kMaxPooledSize, "an engine object outgrows the pools");
  CAllocator* owner = nullptr;
  void* block = allocator.Alloc(sizeof(T), &owner);
  if (!block) return nullptr;
  T* object = ::new (block) T(std::forward<Args>(args)...);
  object->SetOwnerAllocator(owner);
  return object;
}

// Makes a T in a block of the memory manager (the engine heap once it
// exists).
template <class T, class... Args>
T* VornNew(Args&&... args) {
  return VornNewIn<T>(CMemoryManager::Get(), std::forward<Args>(args)...);
}

// Makes a T on the runtime heap, for objects that live through every change
// of state (the engine heap's reset would take them otherwise).
template <class T, class... Args>
T* VornNewResident(Args&&... args) {
  return VornNewIn<T>(CMemoryManager::Get().RuntimeAllocator(), std::forward<Args>(args)...);
}
