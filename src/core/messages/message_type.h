#pragma once
// Message types and their ids.
//
// Ids come from one counter starting at 1, in a fixed order: the ordered table
// of known type names (message_type.cpp: "ActionsCancelledMessage" is 1,
// "FireOrderMessage" 5, ..., "SoldierWordMessageC" 43) gives ids 1 to 43 in
// table order,
// whatever order the type objects are constructed in across files. Declared
// types whose names are not in the table follow, ordered by name hash (then
// name), when the ids are first used. A type declared after that takes the
// next counter value. Ids are fixed on first use, which belongs after the
// static initialisation (any id query or the first message sent).
//
// A type's size is the native size of its message struct (header included);
// for a table entry without a declared type the table's size stands.
#include <cstdint>

class CMessageType {
 public:
  CMessageType(const char* name, uint32_t size);
  ~CMessageType();
  CMessageType(const CMessageType&) = delete;
  CMessageType& operator=(const CMessageType&) = delete;

  uint32_t Id() const;
  uint32_t Size() const { return size_; }
  const char* Name() const { return name_; }

 private:
  friend class MessageTypeRegistry;
  const char* name_;
  uint32_t size_;
  mutable uint32_t id_ = 0;
};

// Number of names in the ordered table.
inline constexpr uint32_t kMessageTypeTableCount = 43;
// Name of the table entry with this id (1-based), or null.
const char* MessageTypeTableName(uint32_t id);

// Total size in bytes of the type with this id; 0 for an unknown id.
uint32_t MessageTypeSize(uint32_t id);
// The value the id counter gives next (44 when only the table's types exist).
uint32_t MessageTypeCounter();
