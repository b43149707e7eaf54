#pragma once
// {pointer, count} arrays whose block comes from a scratch allocator. Setting
// a size gives back the old block first, then takes the new one; when the
// allocator cannot serve a request the block comes from MemAlloc instead, so a
// caller always gets its array. With a null allocator the array lives on the
// heap (MemAlloc and MemFree) throughout.
//
// Arrays taken from a stack allocator must be released in the reverse order
// of taking; the destructor releases, so arrays declared in one scope unwind
// correctly.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/math/scratch_allocator.h"

template <typename T>
class CScratchArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  explicit CScratchArray(CScratchAllocator* allocator) : allocator_(allocator) {}
  ~CScratchArray() { Release(); }
  CScratchArray(const CScratchArray&) = delete;
  CScratchArray& operator=(const CScratchArray&) = delete;

  // Gives back the current block and takes one of `count` elements (left
  // uninitialised). False, with an empty array, when no memory was found or
  // the count is negative or too large.
  bool SetSize(int32_t count) {
    Release();
    if (count <= 0) return count == 0;
    if (static_cast<size_t>(count) > SIZE_MAX / sizeof(T)) return false;
    void* p = ScratchTake(allocator_, Bytes(count), &onHeap_);
    if (!p) return false;
    data_ = static_cast<T*>(p);
    count_ = count;
    return true;
  }
  // Gives the block back; the array is empty afterwards.
  void Release() {
    if (data_) ScratchRelease(allocator_, data_, Bytes(count_), onHeap_);
    data_ = nullptr;
    count_ = 0;
    onHeap_ = false;
  }

  int32_t Count() const { return count_; }
  T* Data() { return data_; }
  const T* Data() const { return data_; }
  T& operator[](int32_t i) { return data_[i]; }
  const T& operator[](int32_t i) const { return data_[i]; }
  // True when the block came from the heap rather than the allocator.
  bool OnHeap() const { return onHeap_; }

 private:
  static size_t Bytes(int32_t count) { return sizeof(T) * static_cast<size_t>(count); }

  CScratchAllocator* allocator_;
  T* data_ = nullptr;
  int32_t count_ = 0;
  bool onHeap_ = false;
};
