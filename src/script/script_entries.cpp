#include "script/script_entries.h"

#include "core/debug/stand_in.h"

const CScriptEntryList& GetScriptEntries() {
  // The entries are made by the game-mode and map objects, which come later;
  // until then the list stays empty.
  NoteStandIn("CScriptManager entry list");
  static const CScriptEntryList kNone;
  return kNone;
}

const CScriptEntry* FindEntryById(const CScriptEntryList& list, int32_t id) {
  if (id < 0) return nullptr;
  for (const CScriptEntry& entry : list)
    if (entry.id == id) return &entry;
  return nullptr;
}
