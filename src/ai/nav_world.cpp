#include "ai/nav_world.h"

CNavWorld* CNavWorld::Get() {
  static CNavWorld world;
  return &world;
}

CNavRegion* CNavWorld::FindRegionAtPoint(const CNavWorld* world, const Vector4* point,
                                         const CNavRegion* exclude, float tolerance) {
  if (world == nullptr || point == nullptr) return nullptr;
  for (CNavRegion* region : world->regions_) {
    if (region == exclude) continue;
    if (region->ContainsPoint(point, true, nullptr, 0, tolerance)) return region;
  }
  return nullptr;
}
