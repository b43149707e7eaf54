#pragma once
// The script manager's list of special-action entries: the mission entries
// that special-action targets carry by id, each with its kind word (kinds 14
// and above keep a special move's index; kind 11 keeps the ordered members'
// fire-on-move flags).
#include <cstdint>
#include <vector>

struct CScriptEntry {
  int32_t id = -1;
  int32_t kind = 0;
};
using CScriptEntryList = std::vector<CScriptEntry>;

// The script manager's entry list.
const CScriptEntryList& GetScriptEntries();
// The entry of the list with that id; null for a negative id or none.
const CScriptEntry* FindEntryById(const CScriptEntryList& list, int32_t id);
