#pragma once
// Open-addressing hash tables with linear probing over a power-of-two slot
// block. Capacities follow the sizes the tables are declared with: 12 bytes a
// slot for 32-bit keys, 16 for pair keys. The slots themselves are native (a
// value may be pointer-wide) and the table allocates them with MemAlloc.
//
// An insert of a present key overwrites its value. An insert is refused once
// only one free slot would remain, so probing always ends; a full table never
// grows.
#include <cstdint>
#include <new>

#include "core/memory/mem_alloc.h"

namespace hash_table_detail {
constexpr uint32_t kEmptyHome = 0xFFFFFFFFu;
constexpr uint32_t kMaxBytes = 0x10000000u;
// Largest power of two not above min(bytes, 0x10000000) / slotBytes; 0 when below 4.
constexpr uint32_t CapacityFor(uint32_t bytes, uint32_t slotBytes) {
  const uint32_t slots = (bytes < kMaxBytes ? bytes : kMaxBytes) / slotBytes;
  if (slots < 4) return 0;
  uint32_t capacity = 4;
  while (capacity * 2 <= slots) capacity *= 2;
  return capacity;
}
}  // namespace hash_table_detail

template <typename V>
class CHashTable {
 public:
  struct Slot {
    uint32_t home;  // the slot index the key hashes to; 0xFFFFFFFF when empty
    uint32_t key;
    V value;
    bool IsUsed() const { return home != hash_table_detail::kEmptyHome; }
  };
  static constexpr uint32_t kSlotBytes = 12;

  static constexpr uint32_t CapacityForBytes(uint32_t bytes) {
    return hash_table_detail::CapacityFor(bytes, kSlotBytes);
  }

  CHashTable() = default;
  ~CHashTable() { Forget(); }
  CHashTable(const CHashTable&) = delete;
  CHashTable& operator=(const CHashTable&) = delete;

  // Sets up for a block of `bytes` bytes; false when already set up or fewer
  // than 4 slots fit.
  bool Init(uint32_t bytes) {
    if (m_slots) return false;
    const uint32_t capacity = CapacityForBytes(bytes);
    if (capacity == 0) return false;
    m_slots = static_cast<Slot*>(MemAlloc(sizeof(Slot) * static_cast<size_t>(capacity)));
    for (uint32_t i = 0; i < capacity; ++i) new (&m_slots[i]) Slot{hash_table_detail::kEmptyHome, 0, V()};
    m_mask = capacity - 1;
    m_capacity = capacity;
    m_count = 0;
    return true;
  }

  // Inserts or overwrites; the value's location, or null when the table is
  // full (tested before the key) or not set up.
  V* Insert(uint32_t key, const V& value) {
    if (!m_slots || m_count >= m_capacity - 1) return nullptr;
    const uint32_t home = key & m_mask;
    uint32_t i = home;
    while (m_slots[i].IsUsed()) {
      if (m_slots[i].key == key) {
        m_slots[i].home = home;
        m_slots[i].value = value;
        return &m_slots[i].value;
      }
      i = (i + 1) & m_mask;
    }
    m_slots[i].home = home;
    m_slots[i].key = key;
    m_slots[i].value = value;
    ++m_count;
    return &m_slots[i].value;
  }

  V* Find(uint32_t key) {
    if (!m_slots) return nullptr;
    for (uint32_t i = key & m_mask; m_slots[i].IsUsed(); i = (i + 1) & m_mask)
      if (m_slots[i].key == key) return &m_slots[i].value;
    return nullptr;
  }
  const V* Find(uint32_t key) const { return const_cast<CHashTable*>(this)->Find(key); }

  // Every slot empty, count 0; the block stays.
  void Clear() {
    for (uint32_t i = 0; m_slots && i < m_capacity; ++i) {
      m_slots[i].home = hash_table_detail::kEmptyHome;
      m_slots[i].value = V();
    }
    m_count = 0;
  }

  // Gives the block back and leaves the table not set up.
  void Forget() {
    if (!m_slots) return;
    for (uint32_t i = 0; i < m_capacity; ++i) m_slots[i].~Slot();
    MemFree(m_slots);
    m_slots = nullptr;
    m_mask = 0;
    m_capacity = 0;
    m_count = 0;
  }

  bool IsSetUp() const { return m_slots != nullptr; }
  uint32_t Capacity() const { return m_capacity; }
  uint32_t Count() const { return m_count; }
  // Slots in index order, for walking the entries (skip the unused ones).
  const Slot& SlotAt(uint32_t index) const { return m_slots[index]; }

 private:
  Slot* m_slots = nullptr;
  uint32_t m_mask = 0;
  uint32_t m_capacity = 0;
  uint32_t m_count = 0;
};

template <typename V>
void HashTableClear(CHashTable<V>& table) {
  table.Clear();
}

// Block size for a pair-keyed table of n entries: n clamped to 4 .. 0x1000000,
// rounded up to a power of two, times the 16-byte slot.
constexpr uint32_t PairHashTableBytes(uint32_t n) {
  if (n < 4) n = 4;
  if (n > 0x1000000u) n = 0x1000000u;
  uint32_t p = 4;
  while (p < n) p *= 2;
  return p * 16;
}

// The twin keyed by a pair of 32-bit words, which can also erase.
template <typename V>
class CPairHashTable {
 public:
  struct Slot {
    uint32_t home;
    uint32_t first;
    uint32_t second;
    V value;
    bool IsUsed() const { return home != hash_table_detail::kEmptyHome; }
  };
  static constexpr uint32_t kSlotBytes = 16;

  static constexpr uint32_t CapacityForBytes(uint32_t bytes) {
    return hash_table_detail::CapacityFor(bytes, kSlotBytes);
  }
  static constexpr uint32_t Hash(uint32_t first, uint32_t second) {
    return second * 69069u + first * 475559465u;
  }

  CPairHashTable() = default;
  ~CPairHashTable() { Forget(); }
  CPairHashTable(const CPairHashTable&) = delete;
  CPairHashTable& operator=(const CPairHashTable&) = delete;

  bool Init(uint32_t bytes) {
    if (m_slots) return false;
    const uint32_t capacity = CapacityForBytes(bytes);
    if (capacity == 0) return false;
    m_slots = static_cast<Slot*>(MemAlloc(sizeof(Slot) * static_cast<size_t>(capacity)));
    for (uint32_t i = 0; i < capacity; ++i) new (&m_slots[i]) Slot{hash_table_detail::kEmptyHome, 0, 0, V()};
    m_mask = capacity - 1;
    m_capacity = capacity;
    m_count = 0;
    return true;
  }

  V* Insert(uint32_t first, uint32_t second, const V& value) {
    if (!m_slots || m_count >= m_capacity - 1) return nullptr;
    const uint32_t home = Hash(first, second) & m_mask;
    uint32_t i = home;
    while (m_slots[i].IsUsed()) {
      if (m_slots[i].first == first && m_slots[i].second == second) {
        m_slots[i].home = home;
        m_slots[i].value = value;
        return &m_slots[i].value;
      }
      i = (i + 1) & m_mask;
    }
    m_slots[i] = Slot{home, first, second, value};
    ++m_count;
    return &m_slots[i].value;
  }

  V* Find(uint32_t first, uint32_t second) {
    const int32_t index = IndexOf(first, second);
    return index < 0 ? nullptr : &m_slots[index].value;
  }
  const V* Find(uint32_t first, uint32_t second) const {
    return const_cast<CPairHashTable*>(this)->Find(first, second);
  }

  // Empties the key's slot, then moves each following entry of the run back
  // to the first free slot between its home and its position, so that every
  // remaining entry stays reachable from its home. True when the key was present.
  bool Erase(uint32_t first, uint32_t second) {
    const int32_t found = IndexOf(first, second);
    if (found < 0) return false;
    MakeEmpty(static_cast<uint32_t>(found));
    --m_count;
    for (uint32_t j = (static_cast<uint32_t>(found) + 1) & m_mask; m_slots[j].IsUsed(); j = (j + 1) & m_mask) {
      for (uint32_t i = m_slots[j].home; i != j; i = (i + 1) & m_mask) {
        if (!m_slots[i].IsUsed()) {
          m_slots[i] = m_slots[j];
          MakeEmpty(j);
          break;
        }
      }
    }
    return true;
  }

  void Clear() {
    for (uint32_t i = 0; m_slots && i < m_capacity; ++i) MakeEmpty(i);
    m_count = 0;
  }

  void Forget() {
    if (!m_slots) return;
    for (uint32_t i = 0; i < m_capacity; ++i) m_slots[i].~Slot();
    MemFree(m_slots);
    m_slots = nullptr;
    m_mask = 0;
    m_capacity = 0;
    m_count = 0;
  }

  bool IsSetUp() const { return m_slots != nullptr; }
  uint32_t Capacity() const { return m_capacity; }
  uint32_t Count() const { return m_count; }
  const Slot& SlotAt(uint32_t index) const { return m_slots[index]; }

 private:
  int32_t IndexOf(uint32_t first, uint32_t second) const {
    if (!m_slots) return -1;
    for (uint32_t i = Hash(first, second) & m_mask; m_slots[i].IsUsed(); i = (i + 1) & m_mask)
      if (m_slots[i].first == first && m_slots[i].second == second) return static_cast<int32_t>(i);
    return -1;
  }
  void MakeEmpty(uint32_t index) {
    m_slots[index].home = hash_table_detail::kEmptyHome;
    m_slots[index].value = V();
  }

  Slot* m_slots = nullptr;
  uint32_t m_mask = 0;
  uint32_t m_capacity = 0;
  uint32_t m_count = 0;
};
