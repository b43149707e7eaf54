/*
 * Keeps timed text entries in a list that Add extends and Update ages, dropping expired or marked
 * entries and marking at most one more per step.
 */
#include "core/memory/countdown_list.h"

#include "core/messages/unique_id.h"

CCountdownList& CCountdownList::Get() {
  static CCountdownList list;
  return list;
}

CCountdownList::CCountdownList() { MakeUniqueId(id_, kDefaultIdSource); }

CountdownEntry& CCountdownList::Add(uint32_t id, const char* text, float seconds, uint32_t value, uint32_t flag) {
  CountdownEntry& entry = entries_.PushBackEmpty()->value;
  uint32_t n = 0;
  for (; text && text[n] != '\0' && n + 1 < CountdownEntry::kTextBytes; ++n) entry.text[n] = text[n];
  entry.text[n] = '\0';
  entry.id = id;
  entry.remaining = seconds;
  entry.value = value;
  entry.flags = flag & CountdownEntry::kFlagGiven;
  return entry;
}

void CCountdownList::Update(float elapsed) {
  using Node = CTimedList::Node;
  for (Node* node = entries_.Head(); node;) {
    // Read before the node may be removed.
    Node* next = node->next;
    CountdownEntry& entry = node->value;
    if (entry.flags & CountdownEntry::kFlagRemove) {
      entries_.RemoveNode(node);
    } else {
      entry.remaining -= elapsed;
      if (entry.remaining <= 0.0f) entries_.RemoveNode(node);
    }
    node = next;
  }
  if (entries_.Count() <= kTrimCount) return;
  CountdownEntry* least = nullptr;
  float least_time = 1.0e36f;
  // Marked entries are already gone, so this picks a fresh one, the first among equals. If none
  // expire, 12 entries become 11 at the next step and 10 at the one after, where trimming stops.
  for (CountdownEntry& entry : entries_) {
    if (entry.remaining < least_time) {
      least_time = entry.remaining;
      least = &entry;
    }
  }
  if (least) least->flags |= CountdownEntry::kFlagRemove;
}

void CCountdownList::Clear() { entries_.Clear(); }
