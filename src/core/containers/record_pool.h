#pragma once
// A pool of records shared by many users: one array of records, a stack of
// free record indices, and per user an array of {value, record index}
// entries. A record given back is the first to be reused.
#include <cfloat>
#include <cstdint>

#include "core/containers/array.h"

template <typename Record, typename Value = uint32_t>
class CRecordPool {
 public:
  struct Entry {
    Value value;
    uint16_t index;
  };
  using EntryArray = CArray<Entry>;

  // Grows the user's entries by one, takes the most recently freed record
  // index (else appends a new record), stores {value, index} and returns the
  // record. Null when the pool or the user's entries are at 32,767.
  Record* Append(EntryArray& entries, const Value& value) {
    if (entries.Count() >= EntryArray::kMaxElements) return nullptr;
    uint16_t index;
    if (m_freeIndices.Count() > 0) {
      index = m_freeIndices[m_freeIndices.Count() - 1];
      m_freeIndices.RemoveLast();
    } else {
      if (!m_records.SetCount(m_records.Count() + 1)) return nullptr;
      index = static_cast<uint16_t>(m_records.Count() - 1);
    }
    entries.Add(Entry{value, index});
    return &m_records[index];
  }

  // Gives a record back; it keeps its contents until it is reused.
  void Release(uint16_t index) {
    if (index < m_records.Count()) m_freeIndices.Add(index);
  }
  // Gives back every record of a user, first entry first, and empties its entries.
  void ReleaseAll(EntryArray& entries) {
    for (const Entry& e : entries) Release(e.index);
    entries.SetCount(0);
  }

  Record& At(uint16_t index) { return m_records[index]; }
  int RecordCount() const { return m_records.Count(); }
  int FreeCount() const { return m_freeIndices.Count(); }

 private:
  CArray<Record> m_records;
  CArray<uint16_t> m_freeIndices;
};

// The renderer's 36-byte record as the pool creates it.
struct RenderRecord {
  uint32_t words[3] = {0, 0, 0};
  float axis[3] = {0.707f, -0.707f, 0.0f};
  uint16_t tag = 0;
  float range = FLT_MAX;
  float scale = 1.0f;
};
static_assert(sizeof(RenderRecord) == 36);
