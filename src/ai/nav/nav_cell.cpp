#include "ai/nav/nav_cell.h"

#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"

namespace {

uint32_t g_constructed_cells = 0;

// The tolerance the cells pass to the region containment queries.
constexpr float kRegionTolerance = 2.0f;

}  // namespace

CNavCell::CNavCell() { ++g_constructed_cells; }

CNavCell::CNavCell(uint8_t index, CNavRegion* region, uint16_t flags, float heightValue)
    : region_(region), index_(index), flags_(flags), height_value_(heightValue) {
  ++g_constructed_cells;
}

uint32_t CNavCell::ConstructedCount() { return g_constructed_cells; }

bool CNavCell::IsIndoor() const { return region_ != nullptr && region_->IsIndoor(); }

CNavRegion* CNavCell::GetRegion(const Vector4* /*point*/) const { return region_; }

bool CNavCell::IsInRegion(const CNavRegion* region) const { return region_ == region; }

CNavObstacleCell::CNavObstacleCell(uint8_t index, CNavCellRegion* region, uint16_t flags, float heightValue)
    : CNavCell(index, region, flags, heightValue) {}

bool CNavObstacleCell::IsIndoor() const {
  for (const CNavRegion* region : crossed_) {
    if (region != nullptr && region->IsIndoor()) return true;
  }
  return CNavCell::IsIndoor();
}

CNavRegion* CNavObstacleCell::GetRegion(const Vector4* point) const {
  CNavRegion* owner = Region();
  if (point == nullptr) return owner;
  if (const auto* obstacle = dynamic_cast<const CNavCellRegion*>(owner)) {
    for (CNavRegion* region : obstacle->AttachedRegions()) {
      if (region != nullptr && region->ContainsPoint(point, true, nullptr, 0, kRegionTolerance))
        return region;
    }
  }
  return CNavWorld::FindRegionAtPoint(CNavWorld::Get(), point, nullptr, kRegionTolerance);
}

bool CNavObstacleCell::IsInRegion(const CNavRegion* region) const {
  for (const CNavRegion* linked : crossed_) {
    if (linked == region) return true;
  }
  return false;
}
