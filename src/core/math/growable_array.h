#pragma once
// Growable array with a signed 32-bit count and capacity, its block from
// MemAlloc: the arrays of a polygon list. Reserving rounds the capacity up to
// a multiple of 512 elements; a larger count reserves and constructs the new
// elements, a smaller count only lowers the count; shrinking reallocates to
// the count rounded up to 512 when the capacity exceeds that by more than
// 512 elements.
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "core/memory/mem_alloc.h"

template <typename T>
class CGrowArray {
  static_assert(std::is_trivially_destructible_v<T>, "elements are plain values");

 public:
  static constexpr int32_t kRoundStep = 512;
  // The largest count: its rounded capacity and byte size stay in range.
  static constexpr int32_t kMaxElements =
      static_cast<int32_t>((INT32_MAX / static_cast<int64_t>(sizeof(T))) / kRoundStep * kRoundStep);

  CGrowArray() = default;
  ~CGrowArray() { Free(); }
  CGrowArray(const CGrowArray&) = delete;
  CGrowArray& operator=(const CGrowArray&) = delete;

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  T* Data() { return data_; }
  const T* Data() const { return data_; }
  T& operator[](int32_t i) { return data_[i]; }
  const T& operator[](int32_t i) const { return data_[i]; }

  static int32_t RoundedCapacity(int32_t n) {
    return static_cast<int32_t>((static_cast<int64_t>(n) + kRoundStep - 1) / kRoundStep * kRoundStep);
  }

  // Grows the block to hold n elements (never shrinks); the elements move as
  // raw bytes when rawCopy is set, else one by one. False, changing nothing,
  // when n is out of range or no memory was found.
  bool Reserve(int32_t n, bool rawCopy = true) {
    if (n < 0 || n > kMaxElements) return false;
    if (n <= capacity_) return true;
    return Reallocate(RoundedCapacity(n), rawCopy);
  }
  bool SetCount(int32_t n, bool rawCopy = true) {
    if (n < 0 || !Reserve(n, rawCopy)) return false;
    for (int32_t i = count_; i < n; ++i) new (&data_[i]) T();
    count_ = n;
    return true;
  }
  bool Push(const T& value) {
    if (!Reserve(count_ + 1)) return false;
    data_[count_++] = value;
    return true;
  }
  // Cuts the count to n (when smaller) and gives back spare capacity beyond
  // 512 elements.
  void Shrink(int32_t n, bool rawCopy = true) {
    if (n < 0) n = 0;
    if (n < count_) count_ = n;
    const int32_t wanted = RoundedCapacity(count_);
    if (capacity_ - wanted > kRoundStep) Reallocate(wanted, rawCopy);
  }
  void Free() {
    MemFree(data_);
    data_ = nullptr;
    count_ = 0;
    capacity_ = 0;
  }

 private:
  bool Reallocate(int32_t capacity, bool rawCopy) {
    T* block = nullptr;
    if (capacity > 0) {
      block = static_cast<T*>(MemAlloc(sizeof(T) * static_cast<size_t>(capacity)));
      if (!block) return false;
    }
    if (count_ > 0 && block) {
      if (rawCopy && std::is_trivially_copyable_v<T>) {
        std::memcpy(static_cast<void*>(block), static_cast<const void*>(data_), sizeof(T) * count_);
      } else {
        for (int32_t i = 0; i < count_; ++i) new (&block[i]) T(std::move(data_[i]));
      }
    }
    MemFree(data_);
    data_ = block;
    capacity_ = capacity;
    return true;
  }

  T* data_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};
