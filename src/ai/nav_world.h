#pragma once
// The navigation world as the cells' region look-up uses it: a singleton
// holding the level's regions in the order they were added.
#include <vector>

#include "ai/nav_region.h"

class CNavWorld {
 public:
  // The navigation world singleton, built on first use.
  static CNavWorld* Get();

  // The first region (in the order added, skipping `exclude`) whose
  // ContainsPoint accepts the point, or null.
  static CNavRegion* FindRegionAtPoint(const CNavWorld* world, const Vector4* point,
                                       const CNavRegion* exclude, float tolerance);

  void AddRegion(CNavRegion* region) { regions_.push_back(region); }
  void ClearRegions() { regions_.clear(); }
  const std::vector<CNavRegion*>& Regions() const { return regions_; }

 private:
  std::vector<CNavRegion*> regions_;
};
