#pragma once
// The navigation world as the cells' region look-up uses it: a singleton
// holding the level's regions in the order they were added.
#include <vector>

#include "ai/nav_region.h"

class CBitStream;
class CNavCell;

class CNavWorld {
 public:
  // The navigation world singleton, built on first use.
  static CNavWorld* Get();
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);

  // The first region (in the order added, skipping `exclude`) whose
  // ContainsPoint accepts the point, or null.
  static CNavRegion* FindRegionAtPoint(const CNavWorld* world, const Vector4* point,
                                       const CNavRegion* exclude, float tolerance);

  // The navigation cell with that id among the world's regions; null for 0
  // and for an id no cell has.
  static CNavCell* FindCellById(uint32_t id);

  // Reads the level's navigation cells from the mounted packages.
  void LoadCellFile(const char* file_name);
  void LoadCells(const char* file_name) { LoadCellFile(file_name); }
  uint32_t cell_bytes = 0;

  void AddRegion(CNavRegion* region) { regions_.push_back(region); }
  void ClearRegions() { regions_.clear(); }
  const std::vector<CNavRegion*>& Regions() const { return regions_; }

 private:
  std::vector<CNavRegion*> regions_;
};
