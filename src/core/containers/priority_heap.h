#pragma once
// Binary max-heap of {priority, value} entries over a fixed block. Entries
// are numbered from 1; entry 0 is a sentinel of priority 0xFFFFFFFF. Among
// equal priorities the latest pushed comes out first.
//
// Push on a full heap and pop on an empty one are refused (false), and the
// sift-up stops at entry 1, so priority 0xFFFFFFFF never reaches the sentinel.
#include <cstdint>
#include <new>

#include "core/memory/mem_alloc.h"

template <typename V>
class CPriorityHeap {
 public:
  struct Entry {
    uint32_t priority;
    V value;
  };
  static constexpr uint32_t kSentinelPriority = 0xFFFFFFFFu;

  CPriorityHeap() = default;
  ~CPriorityHeap() { Release(); }
  CPriorityHeap(const CPriorityHeap&) = delete;
  CPriorityHeap& operator=(const CPriorityHeap&) = delete;

  // Allocates a block of capacity + 1 entries, owned by the heap.
  bool Init(int32_t capacity) {
    if (m_entries || capacity < 1) return false;
    Entry* block = static_cast<Entry*>(MemAlloc(sizeof(Entry) * (static_cast<size_t>(capacity) + 1)));
    for (int32_t i = 0; i <= capacity; ++i) new (&block[i]) Entry{0, V()};
    Attach(block, capacity, true);
    return true;
  }
  // Runs over a caller's block of capacity + 1 constructed entries (the
  // block stays the caller's).
  bool InitOver(Entry* block, int32_t capacity) {
    if (m_entries || !block || capacity < 1) return false;
    Attach(block, capacity, false);
    return true;
  }
  void Release() {
    if (m_entries && m_ownsBlock) {
      for (int32_t i = 0; i <= m_capacity; ++i) m_entries[i].~Entry();
      MemFree(m_entries);
    }
    m_entries = nullptr;
    m_count = 0;
    m_capacity = 0;
    m_ownsBlock = false;
  }

  // False when the heap is full or not set up.
  bool Push(uint32_t priority, const V& value) {
    if (!m_entries || m_count >= m_capacity) return false;
    int32_t i = ++m_count;
    while (i > 1 && m_entries[i / 2].priority <= priority) {
      m_entries[i] = m_entries[i / 2];
      i /= 2;
    }
    m_entries[i] = Entry{priority, value};
    return true;
  }

  // Removes entry 1 (read it with Top first); false when the heap is empty.
  bool Pop() {
    if (!m_entries || m_count < 1) return false;
    const Entry moved = m_entries[m_count];
    m_entries[m_count] = Entry{0, V()};
    --m_count;
    if (m_count < 1) return true;
    int32_t i = 1;
    if (m_count >= 2) {
      for (int32_t child = 2; child <= m_count; child = i * 2) {
        if (child + 1 <= m_count && m_entries[child + 1].priority > m_entries[child].priority) ++child;
        if (moved.priority >= m_entries[child].priority) break;
        m_entries[i] = m_entries[child];
        i = child;
      }
    }
    m_entries[i] = moved;
    return true;
  }

  // Entry 1, the largest priority, or null when empty.
  const Entry* Top() const { return m_count > 0 ? &m_entries[1] : nullptr; }
  int32_t Count() const { return m_count; }
  int32_t Capacity() const { return m_capacity; }
  bool IsEmpty() const { return m_count == 0; }
  bool IsFull() const { return m_count >= m_capacity; }

 private:
  void Attach(Entry* block, int32_t capacity, bool owns) {
    m_entries = block;
    m_capacity = capacity;
    m_ownsBlock = owns;
    m_count = 0;
    m_entries[0] = Entry{kSentinelPriority, V()};
  }

  int32_t m_count = 0;
  int32_t m_capacity = 0;
  bool m_ownsBlock = false;
  Entry* m_entries = nullptr;
};
