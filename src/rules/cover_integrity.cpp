/*
 * Rates how whole a structure is in steps of a hundredth, and finds the structure behind a
 * navigation region, by owner id for an obstacle and by region id for the ground plan.
 */
#include "rules/cover_integrity.h"

#include "ai/nav/nav_region.h"
#include "core/serial/serializable.h"
#include "world/game_object.h"
#include "world/prop.h"
#include "world/world_services.h"

float CoverIntegrityFraction(const CGameObject& structure) {
  const int32_t maximum = structure.MaxHitPoints();
  if (maximum < 1) return 1.0f;
  const int32_t left = structure.HitPoints() < 0 ? maximum : structure.HitPoints();
  // Whole-number division: 100 of 200 gives 9801 / 200 = 49, so 0.49, and an untouched 200 gives
  // 0.99. At 0 left, -199 / 200 is cut to 0.
  return static_cast<float>((left * 100 - maximum + 1) / maximum) * 0.01f;
}

CGameObject* RegionStructure(const CNavRegion* region) {
  if (region == nullptr) return nullptr;
  if (region->IsObstacleRegion()) {
    const auto* obstacle = dynamic_cast<const CNavCellRegion*>(region);
    if (obstacle == nullptr || obstacle->GetOwner() == 0) return nullptr;
    return dynamic_cast<CGameObject*>(CSerializable::FindById(obstacle->GetOwner()));
  }
  // A level region carries its name's hash as its id.
  CProp* prop = region->GetId() != 0 ? CWorldRegistry::Get().FindObject(region->GetId()) : nullptr;
  // A prop with negative hit points cannot be damaged and is not reported.
  return prop != nullptr && prop->HitPoints() >= 0 ? prop : nullptr;
}
