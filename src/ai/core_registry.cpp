/*
 * Keeps the live unit cores in one fixed array inside a function-local static, filled from slot 0
 * without gaps. Add returns the slot it used, and Remove depends on the core reporting that same
 * slot through LiveTableIndex. The entry count bounds every lookup, so slots past it are never
 * read.
 */
#include "ai/core_registry.h"

#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "world/core.h"

namespace {

struct LiveCores {
  CCore* entries[CCoreRegistry::kCapacity] = {};
  int32_t count = 0;
};

LiveCores& Table() {
  static LiveCores table;
  return table;
}

}  // namespace

int32_t CCoreRegistry::Add(CCore* core) {
  LiveCores& table = Table();
  if (core == nullptr) return -1;
  if (table.count >= kCapacity) {
    LOG_ERROR("ai", "core %08X refused: the table of live cores holds %d already", core->entity_id, kCapacity);
    return -1;
  }
  table.entries[table.count] = core;
  return table.count++;
}

void CCoreRegistry::Remove(CCore* core) {
  LiveCores& table = Table();
  const int32_t index = core != nullptr ? core->LiveTableIndex() : -1;
  // A core that was refused, or whose slot now holds another core, changes nothing here.
  if (index < 0 || index >= table.count || table.entries[index] != core) return;
  const int32_t last = table.count - 1;
  if (index != last) {
    CCore* moved = table.entries[last];
    // With five entries, removing slot 1 moves entry 4 there and tells that core its new index;
    // otherwise its own later removal would fail the check above.
    table.entries[index] = moved;
    moved->SetLiveTableIndex(index);
  }
  table.entries[last] = nullptr;
  table.count = last;
}

bool CCoreRegistry::Contains(const CCore* core) {
  const LiveCores& table = Table();
  // Compares addresses without dereferencing, so a pointer to a destroyed core may be asked about.
  for (int32_t i = 0; i < table.count; ++i)
    if (table.entries[i] == core) return core != nullptr;
  return false;
}

int32_t CCoreRegistry::Count() { return Table().count; }

CCore* CCoreRegistry::At(int32_t index) {
  const LiveCores& table = Table();
  return index >= 0 && index < table.count ? table.entries[index] : nullptr;
}

void CCoreRegistry::Reset() {
  LiveCores& table = Table();
  for (int32_t i = 0; i < table.count; ++i) {
    if (table.entries[i] != nullptr) table.entries[i]->ForgetLiveIndex();
    table.entries[i] = nullptr;
  }
  table.count = 0;
}

bool CCoreRegistry::IsSeenByEnemy(const CCore* core) {
  (void)core;
  // The sight test of the registered cores comes with the threat
  // evaluation; until then no enemy sees anyone.
  NoteStandIn("CCoreRegistry::IsSeenByEnemy");
  return false;
}
