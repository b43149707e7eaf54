#pragma once
// The parameter reader of the behaviour kinds. Each kind declares its keys
// as a table: the key (compared without regard to case), how the value text
// is read and the field it lands in. The value's first token (or, for a
// trigger entry, its first two) is read by the script tokenizer:
//   kFlagOne      a byte, on only for the integer 1 ("2" is off; "1abc"
//                 reads as the integer 1, so it is on)
//   kFlagNonZero  a byte, on for any integer but 0
//   kFlagPositive a byte, on for an integer above 0
//   kInt          a 32-bit integer (atoi rules, saturated)
//   kFloat        a float ("C" locale; 0 for no number)
//   kHash         the CrcString of the token, 0 for none
//   kHashList     the same, appended to a CList<uint32_t>
//   kTriggerEntry a trigger name and its flags, appended to a
//                 BehaviourTriggerList
//   kText         the token copied into a char array of `capacity` bytes,
//                 cut to capacity - 1 characters
//   kAccepted     read and ignored
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/containers/list.h"
#include "script/script_records.h"

struct BehaviourTriggerList {
  CList<uint32_t> names;
  CList<uint8_t> flags;
  void Clear() {
    names.Clear();
    flags.Clear();
  }
  bool Empty() const { return names.IsEmpty(); }
  // The trigger of the list; an empty list gives a trigger already true.
  // `owner_name` names the record in the log of a name no trigger has.
  CTrigger Build(uint32_t owner_name = 0) const {
    bool had_entries = false;
    return BuildTriggerFromList(names, flags, had_entries, owner_name);
  }
};

// Puts a freshly built trigger in place of the one a script holds: the
// pending callbacks waiting on the old one move to the new one.
void ReplaceHeldTrigger(CTrigger& held, const CTrigger& fresh);

class CScript;
// After a load: the held trigger becomes the condition that a restored
// pending callback `callback_hash` of the script waits on (with `negated`,
// the operand of the NOT it waits on), so the loaded run keeps the very
// expression the saved one held. False (the held trigger unchanged) when no
// such callback waits.
bool AdoptPendingTrigger(const CScript& script, uint32_t callback_hash, CTrigger& held, bool negated = false);

enum class ParamKind : uint8_t { kFlagOne, kFlagNonZero, kInt, kFloat, kHash, kHashList, kTriggerEntry, kText, kAccepted,
                               kFlagPositive };

template <class Kind>
struct ParamKey {
  const char* key;
  ParamKind kind;
  void* (*field)(Kind& self);
  size_t capacity = 0;
};

// The field accessor of a key table entry.
#define BEHAVIOUR_PARAM(Kind, member) [](Kind& self) -> void* { return &self.member; }

// Reads one value text into the field (the text is not written into).
void ReadParamValue(ParamKind kind, void* field, size_t capacity, const char* value);

// Reads the key when the table has it; false for a key it does not have.
template <class Kind, size_t N>
bool ReadParamTable(Kind& self, const ParamKey<Kind> (&table)[N], const char* key, const char* value) {
  if (key == nullptr || value == nullptr) return false;
  for (const ParamKey<Kind>& entry : table) {
    if (strcasecmp(key, entry.key) != 0) continue;
    ReadParamValue(entry.kind, entry.field != nullptr ? entry.field(self) : nullptr, entry.capacity, value);
    NoteParamKey(true, true);
    return true;
  }
  NoteParamKey(true, false);
  return false;
}

// A reader's own key test (compared without regard to case); a match counts
// for the data tool's key check as a table's does.
inline bool ParamKeyIs(const char* key, const char* name) {
  const bool match = key != nullptr && strcasecmp(key, name) == 0;
  if (match) NoteParamKey(false, true);
  return match;
}
