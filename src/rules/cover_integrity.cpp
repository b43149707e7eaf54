#include "rules/cover_integrity.h"

#include "ai/nav/nav_region.h"
#include "core/serial/serializable.h"
#include "world/game_object.h"

float CoverIntegrityFraction(const CGameObject& structure) {
  const int32_t whole = structure.SpawnHitPoints();
  if (whole <= 0) return 1.0f;
  const int32_t left = structure.HitPoints();
  if (left <= 0) return 0.0f;
  if (left >= whole) return 1.0f;
  return static_cast<float>(left) / static_cast<float>(whole);
}

CGameObject* RegionStructure(const CNavRegion* region) {
  const auto* obstacle = dynamic_cast<const CNavCellRegion*>(region);
  if (obstacle == nullptr || obstacle->GetOwner() == 0) return nullptr;
  return dynamic_cast<CGameObject*>(CSerializable::FindById(obstacle->GetOwner()));
}
