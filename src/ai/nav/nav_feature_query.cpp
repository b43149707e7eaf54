/*
 * Turns the wall class found by the nearest-point search into a feature type for the caller. The
 * result is reset first and filled only at the end, so a false return from FindNearestNavFeature
 * leaves it at its defaults.
 */
#include "ai/nav/nav_feature_query.h"

#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"

namespace {
// The type of a wall cell of the given class (the wall-point classes of
// CNavCell::ClassifyPoint); kNavFeatureNone for none, -1 when refused.
int32_t FeatureType(const CNavCell& cell, int code) {
  using namespace nav_cell_flag;
  switch (code) {
    case 1:
      // Class 1 covers two cases, and the cell's own mark tells a door from a corner.
      return (cell.CellFlags() & kClass1) != 0 ? kNavFeatureDoor : kNavFeatureCorner;
    case 3:
      return kNavFeatureWindow;
    case 5:
      return kNavFeatureWall;
    case 6:
      return -1;
    case 0:
    case 7:
      // A low wall of height 5 is cover, one of 12 a plain wall.
      return (cell.CellFlags() & kLowWall) != 0 && cell.HeightValue() < 9.9f ? kNavFeatureCover : kNavFeatureWall;
    default:
      return kNavFeatureNone;
  }
}
}  // namespace

bool FindNearestNavFeature(CNavWorld* world, CNavRegion* region, const Vector3& point, NavFeatureResult* out) {
  *out = NavFeatureResult{};
  if (world == nullptr) return false;
  const Vector4 at{point.x, point.y, point.z, 1.0f};
  CNavCell* cell = nullptr;
  int code = 2;
  if (!CNavWorld::FindNearestPoint(world, region, &at, nullptr, nullptr, nullptr, nullptr, &cell, &code, nullptr,
                                   nullptr) ||
      cell == nullptr)
    return false;
  const int32_t type = FeatureType(*cell, code);
  // Class 6 arrives as -1 and class 2 as kNavFeatureNone; both count as nothing found.
  if (type < 0 || type == kNavFeatureNone) return false;
  out->feature = cell;
  out->type = type;
  out->reachable = cell->Region() != nullptr && cell->Region()->HasReachMark();
  return true;
}
