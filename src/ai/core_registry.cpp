#include "ai/core_registry.h"

#include "ai/ai_soldier.h"
#include "ai/nav/nav_region.h"
#include "core/debug/log.h"
#include "rules/line_of_sight.h"
#include "rules/side_relations.h"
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
  if (index < 0 || index >= table.count || table.entries[index] != core) return;
  const int32_t last = table.count - 1;
  if (index != last) {
    CCore* moved = table.entries[last];
    table.entries[index] = moved;
    moved->SetLiveTableIndex(index);
  }
  table.entries[last] = nullptr;
  table.count = last;
}

bool CCoreRegistry::Contains(const CCore* core) {
  const LiveCores& table = Table();
  for (int32_t i = 0; i < table.count; ++i)
    if (table.entries[i] == core) return core != nullptr;
  return false;
}

int32_t CCoreRegistry::Count() { return Table().count; }

CCore* CCoreRegistry::At(int32_t index) {
  const LiveCores& table = Table();
  return index >= 0 && index < table.count ? table.entries[index] : nullptr;
}

CCore* CCoreRegistry::FindById(uint32_t entity_id) {
  if (entity_id == 0) return nullptr;
  const LiveCores& table = Table();
  for (int32_t i = 0; i < table.count; ++i)
    if (table.entries[i] != nullptr && table.entries[i]->entity_id == entity_id) return table.entries[i];
  return nullptr;
}

CCore* CCoreRegistry::FindByActor(const CAIActor* actor) {
  if (actor == nullptr) return nullptr;
  if (actor->core != nullptr) return actor->core;
  const LiveCores& table = Table();
  for (int32_t i = 0; i < table.count; ++i)
    if (table.entries[i] != nullptr && table.entries[i]->GetAIActor() == actor) return table.entries[i];
  return nullptr;
}

void CCoreRegistry::Reset() {
  LiveCores& table = Table();
  for (int32_t i = 0; i < table.count; ++i) {
    if (table.entries[i] != nullptr) table.entries[i]->ForgetLiveIndex();
    table.entries[i] = nullptr;
  }
  table.count = 0;
}

namespace {

// The navigation region a core's AI soldier stands on, or null.
const CNavRegion* SoldierRegion(const CAIActor* actor) {
  const CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr;
  return soldier != nullptr ? static_cast<const CAISoldier*>(soldier)->nav_region : nullptr;
}

}  // namespace

bool CCoreRegistry::IsSeenByEnemy(const CCore* core) {
  const CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
  if (actor == nullptr) return false;
  const LiveCores& table = Table();
  const CNavRegion* region = SoldierRegion(actor);
  const Vector3 at = actor->GetPosition();
  const Vector4 target{at.x, at.y, at.z, 1.0f};
  for (int32_t i = 0; i < table.count; ++i) {
    const CCore* other = table.entries[i];
    if (other == nullptr || other == core || i == core->LiveTableIndex()) continue;
    const CAIActor* watcher = other->GetAIActor();
    if (watcher == nullptr || !watcher->IsActive() || watcher->IsIncapacitated()) continue;
    if (!watcher->IsHostileTo(actor)) continue;
    const CNavRegion* watcher_region = SoldierRegion(watcher);
    if (region != nullptr && watcher_region != nullptr && region->IsIndoor() != watcher_region->IsIndoor())
      continue;
    const Vector3 from = watcher->GetPosition();
    const Vector4 eye{from.x, from.y, from.z, 1.0f};
    if (CheckLineOfSight(&eye, CSideRelations::Get(), &target)) return true;
  }
  return false;
}
