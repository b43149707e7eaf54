#include "shell/online_screen_stand_ins.h"

#include <cstdio>

#include "core/debug/stand_in.h"

uint32_t OwnTitleId() {
  NoteStandIn("COnlineManager::OwnTitleId");
  return 0;
}

void OnlineTitleName(uint32_t title_id, uint32_t, char16_t* out, uint32_t capacity) {
  NoteStandIn("OnlineTitleName");
  if (out == nullptr || capacity == 0) return;
  char narrow[16];
  if (title_id == OwnTitleId())
    std::snprintf(narrow, sizeof narrow, "this game");
  else
    std::snprintf(narrow, sizeof narrow, "title %08X", title_id);
  uint32_t n = 0;
  // Stops one short of capacity, leaving room for the terminator.
  for (; n + 1 < capacity && narrow[n] != 0; ++n) out[n] = static_cast<char16_t>(narrow[n]);
  out[n] = 0;
}
