#pragma once
// Object references in bit streams and the list serialisers that share them.
//
// An object reference is 1 presence bit (1 = an object follows) and, when
// set, the object's id in the current id width (CSerializable::IdWidth). A
// null reference is the single bit 0. Reading resolves the id with
// CSerializable::FindById; an id that no live object holds reads as null.
//
// The list serialisers act on their passes only (references 2/3, values 4/5;
// even writes, odd reads) and ignore the others. Lists are any sequence with
// size(), clear(), push_back() and iteration (std::vector today; the engine's
// list type can be passed the same way).
//
// Counts read from a stream are untrusted: a count that cannot fit in the
// bits left in the stream refuses the list (false, nothing appended), so a
// damaged stream can never make a reader allocate without bound. A writer
// whose list is longer than its count field can hold writes only as many
// elements as the count says, so the stream stays readable.
#include <cstddef>
#include <cstdint>

#include "core/serial/bit_stream.h"
#include "core/serial/serializable.h"

void WriteObjectRef(CBitStream& stream, const CSerializable* object);
CSerializable* ReadObjectRef(CBitStream& stream);

namespace object_ref_detail {

// True when `count` elements of at least `bits_each` bits can still be read.
inline bool CountFits(const CBitStream& stream, uint64_t count, uint32_t bits_each) {
  const uint32_t size = stream.GetSize();
  const uint32_t position = stream.GetPosition();
  const uint64_t left = position < size ? size - position : 0;
  return count * bits_each <= left;
}

template <class List>
uint32_t WrittenCount(const List& list, uint32_t limit) {
  const size_t size = list.size();
  return size > limit ? limit : static_cast<uint32_t>(size);
}

}  // namespace object_ref_detail

// Passes 2 / 3: a 16-bit count, then one reference per element. Reading
// clears the list and appends every reference read, null ones included.
template <class List>
bool SerializeObjectRefList(int pass, List& list, CBitStream& stream) {
  if (pass == 2) {
    const uint32_t count = object_ref_detail::WrittenCount(list, 0xFFFF);
    stream.WriteBits(count, 16);
    uint32_t written = 0;
    for (auto* object : list) {
      if (written++ == count) break;
      WriteObjectRef(stream, object);
    }
    return true;
  }
  if (pass != 3) return true;
  list.clear();
  const uint32_t count = stream.ReadBits(16);
  if (!object_ref_detail::CountFits(stream, count, 1)) return false;
  for (uint32_t i = 0; i < count; ++i) list.push_back(ReadObjectRef(stream));
  return true;
}

// Passes 2 / 3: a 32-bit count, then one reference per element. Reading
// appends to the list as it is (it is not cleared first). The engine list's
// own SerializeObjectRefs forwards here.
template <class List>
bool SerializeObjectRefs(int pass, List& list, CBitStream& stream) {
  if (pass == 2) {
    const uint32_t count = object_ref_detail::WrittenCount(list, 0xFFFFFFFFu);
    stream.WriteBits(count, 32);
    uint32_t written = 0;
    for (auto* object : list) {
      if (written++ == count) break;
      WriteObjectRef(stream, object);
    }
    return true;
  }
  if (pass != 3) return true;
  const uint32_t count = stream.ReadBits(32);
  if (!object_ref_detail::CountFits(stream, count, 1)) return false;
  for (uint32_t i = 0; i < count; ++i) list.push_back(ReadObjectRef(stream));
  return true;
}

// Passes 4 / 5: a 16-bit count, then per record its x, y and z as 32-bit
// floats. Records are any type with float members x, y, z. Reading clears the
// list and appends each record.
template <class List>
bool SerializeTripleList(int pass, List& list, CBitStream& stream) {
  if (pass == 4) {
    const uint32_t count = object_ref_detail::WrittenCount(list, 0xFFFF);
    stream.WriteBits(count, 16);
    uint32_t written = 0;
    for (const auto& record : list) {
      if (written++ == count) break;
      stream.WriteFloat(record.x);
      stream.WriteFloat(record.y);
      stream.WriteFloat(record.z);
    }
    return true;
  }
  if (pass != 5) return true;
  list.clear();
  const uint32_t count = stream.ReadBits(16);
  if (!object_ref_detail::CountFits(stream, count, 96)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    typename List::value_type record{};
    record.x = stream.ReadFloat();
    record.y = stream.ReadFloat();
    record.z = stream.ReadFloat();
    list.push_back(record);
  }
  return true;
}

// Passes 4 / 5: a 16-bit count, then per element its 32-bit value. Reading
// clears the list and appends each value.
template <class List>
bool SerializeValueList(int pass, List& list, CBitStream& stream) {
  if (pass == 4) {
    const uint32_t count = object_ref_detail::WrittenCount(list, 0xFFFF);
    stream.WriteBits(count, 16);
    uint32_t written = 0;
    for (const auto& value : list) {
      if (written++ == count) break;
      stream.WriteBits(static_cast<uint32_t>(value), 32);
    }
    return true;
  }
  if (pass != 5) return true;
  list.clear();
  const uint32_t count = stream.ReadBits(16);
  if (!object_ref_detail::CountFits(stream, count, 32)) return false;
  for (uint32_t i = 0; i < count; ++i) list.push_back(static_cast<typename List::value_type>(stream.ReadBits(32)));
  return true;
}

// Passes 4 / 5: a 16-bit count, then per cell its 32-bit id. `cell_id(cell)`
// gives a cell's id; `find_cell(id)` is the navigation world's look-up, null
// for an id it does not know. Reading clears the list and appends the cells
// found; unknown ids are skipped.
template <class List, class CellId, class FindCell>
bool SerializeNavCellList(int pass, List& list, CBitStream& stream, CellId cell_id, FindCell find_cell) {
  if (pass == 4) {
    const uint32_t count = object_ref_detail::WrittenCount(list, 0xFFFF);
    stream.WriteBits(count, 16);
    uint32_t written = 0;
    for (auto* cell : list) {
      if (written++ == count) break;
      stream.WriteBits(cell_id(cell), 32);
    }
    return true;
  }
  if (pass != 5) return true;
  list.clear();
  const uint32_t count = stream.ReadBits(16);
  if (!object_ref_detail::CountFits(stream, count, 32)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    auto* cell = find_cell(stream.ReadBits(32));
    if (cell != nullptr) list.push_back(cell);
  }
  return true;
}
