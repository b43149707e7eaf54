#pragma once
// Array rebuilt (never grown) to a given size, its block from MemAlloc.
#include <cstdint>
#include <new>

#include "core/memory/mem_alloc.h"

template <typename T>
class CSizedArray {
 public:
  CSizedArray() = default;
  ~CSizedArray() { Free(); }
  CSizedArray(const CSizedArray&) = delete;
  CSizedArray& operator=(const CSizedArray&) = delete;

  int32_t Count() const { return m_count; }
  T* Data() { return m_data; }
  const T* Data() const { return m_data; }
  T& operator[](int32_t index) { return m_data[index]; }
  const T& operator[](int32_t index) const { return m_data[index]; }
  T* begin() { return m_data; }
  T* end() { return m_data + m_count; }

  // Drops the old contents and makes n value-initialised elements (none when
  // n is 0 or negative).
  void Resize(int32_t n) {
    Free();
    if (n <= 0) return;
    m_data = static_cast<T*>(MemAlloc(sizeof(T) * static_cast<size_t>(n)));
    for (int32_t i = 0; i < n; ++i) new (&m_data[i]) T();
    m_count = n;
  }
  void Free() {
    for (int32_t i = 0; i < m_count; ++i) m_data[i].~T();
    MemFree(m_data);
    m_data = nullptr;
    m_count = 0;
  }

 private:
  T* m_data = nullptr;
  int32_t m_count = 0;
};
