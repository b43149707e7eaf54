/*
 * Keeps the level's AI areas in one list and carries an explosion in a navigation region to the
 * soldiers holding the area there. The region leads to the first area that lists it, that area to
 * its group, and each occupant's core to its soldier.
 */
#include "ai/ai_area.h"

#include <algorithm>

#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "world/core.h"

bool CAIArea::HoldsRegion(const CNavRegion* region) const {
  return region != nullptr && std::find(regions.begin(), regions.end(), region) != regions.end();
}

std::vector<std::unique_ptr<CAIArea>>& CAIArea::Areas() {
  static std::vector<std::unique_ptr<CAIArea>> areas;
  return areas;
}

CAIArea& CAIArea::Add() { return *Areas().emplace_back(std::make_unique<CAIArea>()); }

CAIArea* CAIArea::FindByRegion(const CNavRegion* region) {
  if (region == nullptr) return nullptr;
  for (const std::unique_ptr<CAIArea>& area : Areas())
    if (area->HoldsRegion(region)) return area.get();
  return nullptr;
}

// The list owns the areas, so references from Add and pointers from FindByRegion end here.
void CAIArea::ReleaseLevel() { Areas().clear(); }

void CAIArea::OnExplosion(const CNavRegion* region) {
  CAIArea* area = FindByRegion(region);
  if (area == nullptr || area->group == nullptr) return;
  CAIAreaGroup& group = *area->group;
  int alerted = 0;
  for (const CCore* core : group.occupants) {
    CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
    CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr;
    if (soldier == nullptr || soldier->IsDownOrDead()) continue;
    static_cast<CAISoldier*>(soldier)->flag_a |= kAlertedByExplosion;
    ++alerted;
  }
  // The pending list is emptied even when no occupant could be alerted.
  group.pending.clear();
  LOG_DEBUG("ai", "explosion in an AI area: %d of %zu occupants alerted", alerted, group.occupants.size());
}
