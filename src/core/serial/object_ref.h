#pragma once
// Object references in bit streams and the list serialisers that share them.
//
// An object reference is 1 presence bit (1 = an object follows) and, when
// set, the object's id in the current id width (CSerializable::IdWidth). A
// null reference is the single bit 0. Reading resolves the id with
// CSerializable::FindById; an id that no live object holds reads as null.
//
// The list serialisers act on their passes only (references 2/3, values 4/5;
// even writes, odd reads) and ignore the others.
//
// Counts read from a stream are untrusted: a count that cannot fit in the
// bits left in the stream refuses the list (false, nothing appended), so a
// damaged stream can never make a reader allocate without bound. A writer
// whose list is longer than its count field can hold writes only as many
// elements as the count says, so the stream stays readable.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/containers/list.h"
#include "core/serial/bit_stream.h"
#include "core/serial/serializable.h"

void WriteObjectRef(CBitStream& stream, const CSerializable* object);
CSerializable* ReadObjectRef(CBitStream& stream);

// The id to write in 32 bits for an object id stored during play: the
// current id of the object that holds (or, while a snapshot renumbers ids,
// held) it; 0 when no live object does.
uint32_t IdToWrite(uint32_t stored_id);

// Reads a reference to an object of class T (a class with a CSerializable
// part); a reference to an object of another class reads as null.
template <class T>
T* ReadObjectRefAs(CBitStream& stream) {
  CSerializable* object = ReadObjectRef(stream);
  if constexpr (std::is_same_v<T, CSerializable>) {
    return object;
  } else {
    return dynamic_cast<T*>(object);
  }
}

namespace object_ref_detail {

// True when `count` elements of at least `bits_each` bits can still be read.
inline bool CountFits(const CBitStream& stream, uint64_t count, uint32_t bits_each) {
  const uint32_t size = stream.GetSize();
  const uint32_t position = stream.GetPosition();
  const uint64_t left = position < size ? size - position : 0;
  return count * bits_each <= left;
}

template <class T>
uint32_t WrittenCount(const CList<T>& list, uint32_t limit) {
  const uint32_t count = list.Count() > 0 ? static_cast<uint32_t>(list.Count()) : 0;
  return count > limit ? limit : count;
}

template <class T>
bool WriteRefs(const CList<T*>& list, CBitStream& stream, uint32_t count_bits, uint32_t limit) {
  const uint32_t count = WrittenCount(list, limit);
  stream.WriteBits(count, count_bits);
  uint32_t written = 0;
  for (T* object : list) {
    if (written++ == count) break;
    WriteObjectRef(stream, object);
  }
  return true;
}

template <class T>
bool ReadRefs(CList<T*>& list, CBitStream& stream, uint32_t count_bits) {
  const uint32_t count = stream.ReadBits(count_bits);
  if (!CountFits(stream, count, 1)) return false;
  for (uint32_t i = 0; i < count; ++i) list.PushBack(ReadObjectRefAs<T>(stream));
  return true;
}

}  // namespace object_ref_detail

// Passes 2 / 3: a 16-bit count, then one reference per element. Reading
// clears the list and appends every reference read, null ones included.
template <class T>
bool SerializeObjectRefList(int pass, CList<T*>& list, CBitStream& stream) {
  if (pass == 2) return object_ref_detail::WriteRefs(list, stream, 16, 0xFFFF);
  if (pass != 3) return true;
  list.Clear();
  return object_ref_detail::ReadRefs(list, stream, 16);
}

// Passes 2 / 3: a 32-bit count, then one reference per element. Reading
// appends to the list as it is (it is not cleared first). This is the list's
// own reference serialiser (CList::SerializeObjectRefs).
template <class T>
bool SerializeObjectRefs(int pass, CList<T*>& list, CBitStream& stream) {
  if (pass == 2) return object_ref_detail::WriteRefs(list, stream, 32, 0xFFFFFFFFu);
  if (pass != 3) return true;
  return object_ref_detail::ReadRefs(list, stream, 32);
}

// Passes 4 / 5: a 16-bit count, then per record its x, y and z as 32-bit
// floats. Records are any type with float members x, y, z. Reading clears the
// list and appends each record.
template <class Record>
bool SerializeTripleList(int pass, CList<Record>& list, CBitStream& stream) {
  if (pass == 4) {
    const uint32_t count = object_ref_detail::WrittenCount(list, 0xFFFF);
    stream.WriteBits(count, 16);
    uint32_t written = 0;
    for (const Record& record : list) {
      if (written++ == count) break;
      stream.WriteFloat(record.x);
      stream.WriteFloat(record.y);
      stream.WriteFloat(record.z);
    }
    return true;
  }
  if (pass != 5) return true;
  list.Clear();
  const uint32_t count = stream.ReadBits(16);
  if (!object_ref_detail::CountFits(stream, count, 96)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    Record record{};
    record.x = stream.ReadFloat();
    record.y = stream.ReadFloat();
    record.z = stream.ReadFloat();
    list.PushBack(record);
  }
  return true;
}

// Passes 4 / 5: a 16-bit count, then per element its 32-bit value. Reading
// clears the list and appends each value.
template <class Value>
bool SerializeValueList(int pass, CList<Value>& list, CBitStream& stream) {
  static_assert(sizeof(Value) <= 4, "values travel as 32-bit fields");
  if (pass == 4) {
    const uint32_t count = object_ref_detail::WrittenCount(list, 0xFFFF);
    stream.WriteBits(count, 16);
    uint32_t written = 0;
    for (const Value& value : list) {
      if (written++ == count) break;
      stream.WriteBits(static_cast<uint32_t>(value), 32);
    }
    return true;
  }
  if (pass != 5) return true;
  list.Clear();
  const uint32_t count = stream.ReadBits(16);
  if (!object_ref_detail::CountFits(stream, count, 32)) return false;
  for (uint32_t i = 0; i < count; ++i) list.PushBack(static_cast<Value>(stream.ReadBits(32)));
  return true;
}

// Passes 4 / 5: a 16-bit count, then per cell its 32-bit id. `cell_id(cell)`
// gives a cell's id; `find_cell(id)` is the navigation world's look-up, null
// for an id it does not know. Reading clears the list and appends the cells
// found; unknown ids are skipped.
template <class Cell, class CellId, class FindCell>
bool SerializeNavCellList(int pass, CList<Cell*>& list, CBitStream& stream, CellId cell_id, FindCell find_cell) {
  if (pass == 4) {
    const uint32_t count = object_ref_detail::WrittenCount(list, 0xFFFF);
    stream.WriteBits(count, 16);
    uint32_t written = 0;
    for (Cell* cell : list) {
      if (written++ == count) break;
      stream.WriteBits(cell_id(cell), 32);
    }
    return true;
  }
  if (pass != 5) return true;
  list.Clear();
  const uint32_t count = stream.ReadBits(16);
  if (!object_ref_detail::CountFits(stream, count, 32)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    Cell* cell = find_cell(stream.ReadBits(32));
    if (cell != nullptr) list.PushBack(cell);
  }
  return true;
}
