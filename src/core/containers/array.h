#pragma once
// Growable array with 16-bit count and capacity, its block from MemAlloc. The
// capacity grows in steps of kRoundStep elements (fixed per array type) and
// never exceeds 32,767, the largest count the 16-bit fields hold: a request
// beyond it is refused and changes nothing.
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "core/memory/mem_alloc.h"

template <typename T, int kRoundStep = 1>
class CArray {
  static_assert(kRoundStep >= 1);

 public:
  static constexpr int kMaxElements = 32767;

  CArray() = default;
  ~CArray() { Free(); }
  CArray(const CArray&) = delete;
  CArray& operator=(const CArray&) = delete;
  CArray(CArray&& other) noexcept { Take(other); }
  CArray& operator=(CArray&& other) noexcept {
    if (this != &other) {
      Free();
      Take(other);
    }
    return *this;
  }

  int Count() const { return m_count; }
  int Capacity() const { return m_capacity; }
  T* Data() { return m_data; }
  const T* Data() const { return m_data; }
  T& operator[](int index) { return m_data[index]; }
  const T& operator[](int index) const { return m_data[index]; }
  T* begin() { return m_data; }
  T* end() { return m_data + m_count; }
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + m_count; }

  // The capacity a request for n elements rounds to.
  static int RoundedCapacity(int n) {
    const int64_t rounded = (static_cast<int64_t>(n) + kRoundStep - 1) / kRoundStep * kRoundStep;
    return rounded > kMaxElements ? kMaxElements : static_cast<int>(rounded);
  }

  // Grows the block when n exceeds the capacity, keeping the elements (moved
  // as raw bytes when rawCopy is set and the type allows it, else one by one).
  // Never shrinks. False when n is above 32,767.
  bool Reserve(int n, bool rawCopy = true) {
    if (n > kMaxElements) return false;
    if (n <= m_capacity) return true;
    const int capacity = RoundedCapacity(n);
    T* block = static_cast<T*>(MemAlloc(sizeof(T) * static_cast<size_t>(capacity)));
    if (m_count > 0) {
      if (rawCopy && std::is_trivially_copyable_v<T>) {
        std::memcpy(static_cast<void*>(block), static_cast<const void*>(m_data), sizeof(T) * m_count);
      } else {
        for (int i = 0; i < m_count; ++i) {
          new (&block[i]) T(std::move(m_data[i]));
          m_data[i].~T();
        }
      }
    }
    MemFree(m_data);
    m_data = block;
    m_capacity = static_cast<int16_t>(capacity);
    return true;
  }

  // Growing constructs the new elements in place (value-initialised);
  // shrinking lowers the count (dropped elements are destroyed) and keeps the
  // block. False, changing nothing, when n is negative or above 32,767.
  bool SetCount(int n, bool rawCopy = true) {
    if (n < 0 || !Reserve(n, rawCopy)) return false;
    for (int i = m_count; i < n; ++i) new (&m_data[i]) T();
    for (int i = n; i < m_count; ++i) m_data[i].~T();
    m_count = static_cast<int16_t>(n);
    return true;
  }

  // Appends one element; returns it, or null when the array is at 32,767.
  T* Add(const T& value) {
    if (!Reserve(m_count + 1)) return nullptr;
    T* slot = new (&m_data[m_count]) T(value);
    ++m_count;
    return slot;
  }
  // Drops the last element.
  void RemoveLast() {
    if (m_count > 0) m_data[--m_count].~T();
  }

  void Free() {
    for (int i = 0; i < m_count; ++i) m_data[i].~T();
    m_count = 0;
    MemFree(m_data);
    m_data = nullptr;
    m_capacity = 0;
  }

 private:
  void Take(CArray& other) {
    m_data = other.m_data;
    m_count = other.m_count;
    m_capacity = other.m_capacity;
    other.m_data = nullptr;
    other.m_count = 0;
    other.m_capacity = 0;
  }

  T* m_data = nullptr;
  int16_t m_count = 0;
  int16_t m_capacity = 0;
};
