#pragma once
// The typed, named, reference-counted root of the scene-graph objects.
//
// Objects are made with `new` (their block from MemAlloc, no owner recorded)
// or placed in a block from an allocator, whose Free takes them back; the
// owner field names that allocator. Release destroys the object when its
// count reaches 0 and gives the block back to its owner, or to MemFree when
// there is none.
#include <cstddef>
#include <cstdint>
#include <new>

#include "core/memory/allocator.h"
#include "core/text/crc_string.h"

inline constexpr uint32_t kVornUnknownType = CrcStringConst("VornUnknown");

class VornUnknown {
 public:
  VornUnknown() = default;
  VornUnknown(const VornUnknown&) = delete;
  VornUnknown& operator=(const VornUnknown&) = delete;

  // A copy of the same kind; the root has none.
  virtual VornUnknown* Clone() const { return nullptr; }
  // True for the class's own type hash and its ancestors'.
  virtual bool IsType(uint32_t typeHash) const { return typeHash == kVornUnknownType; }
  // Writes the class's type hash and returns the word's address.
  virtual uint32_t* GetType(uint32_t* out) const {
    *out = kVornUnknownType;
    return out;
  }
  // Stores CrcString(0, text) as the name hash; a null text stores 0.
  virtual void SetName(const char* text) { nameHash_ = text ? CrcString(0, text) : 0; }
  virtual ~VornUnknown() = default;

  void AddRef() { ++refCount_; }
  // Lowers the count; at 0 destroys the object and returns 0, else the new
  // count.
  int32_t Release() {
    const int32_t count = --refCount_;
    if (count == 0) delete this;
    return count;
  }

  int32_t RefCount() const { return refCount_; }
  uint32_t NameHash() const { return nameHash_; }
  CAllocator* Owner() const { return owner_; }
  // Set by code that placed the object in a block from an allocator.
  void SetOwner(CAllocator* owner) { owner_ = owner; }

  static void* operator new(size_t size);
  // The block goes back to the object's owner (read before the object is
  // destroyed), or to MemFree.
  static void operator delete(VornUnknown* object, std::destroying_delete_t);
  // Gives back the block of an object whose constructor did not finish.
  static void operator delete(void* block) noexcept;

 private:
  CAllocator* owner_ = nullptr;
  int32_t refCount_ = 1;
  uint32_t nameHash_ = 0;
};
