/*
 * Picks the navigation cell that serves as the wall nearest a point, and queues a child action
 * ahead of its parent. The search takes the region at the point, drops the cells that the chosen
 * kind rules out and keeps the closest of the rest. The queueing looks for the parent's handle in
 * the soldier's lists to learn where the child belongs.
 */
#include "ai/actions/wall_element_search.h"

#include "ai/actions/ai_action.h"
#include "ai/ai_actor.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"

namespace {
constexpr float kWallSearchTolerance = 2.0f;
constexpr uint16_t kWallSearchExcludedBits = 0x15;

bool IsSearchFlaggedWall(const CNavCell* cell) {
  return cell->CellFlags() != 0 && (cell->CellFlags() & kWallSearchExcludedBits) == 0;
}
}  // namespace

CNavCell* AINearestWallElement(const Vector3& at, AIWallElementKind kind) {
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr) return nullptr;
  const Vector4 point{at.x, at.y, at.z, 1.0f};
  CNavRegion* region = CNavWorld::FindRegionAtPoint(world, &point, nullptr, kWallSearchTolerance);
  if (region == nullptr) return nullptr;
  CNavCell* best = nullptr;
  // Larger than any distance on a map, so the first cell that passes the filters replaces it.
  float best_distance = 1.0e36f;
  const int count = region->GetCellCount();
  for (int i = 0; i < count; ++i) {
    CNavCell* cell = region->GetCell(i);
    if (cell == nullptr) continue;
    if (kind == AIWallElementKind::kFlaggedWalls) {
      if (!IsSearchFlaggedWall(cell)) continue;
    } else if (cell->Neighbour() != nullptr) {
      if (!IsSearchFlaggedWall(cell)) continue;
      // The order matters: Neighbour() is known to be non-null only in this branch.
      if (cell->IsPassablePortal() && !cell->Neighbour()->IsEnabled()) continue;
    }
    const float distance = CNavCell::DistanceToPoint(&point, cell, nullptr);
    if (distance < best_distance) {
      best_distance = distance;
      best = cell;
    }
  }
  return best;
}

int AIAddChildInFront(CAIActor* soldier, CAIAction* parent, CAIActionHandle child) {
  const CAIActionHandle self = parent->GetHandle();
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& handle : soldier->List(list)) {
      if (handle == self) return soldier->AddAction(child, list, parent, true);
    }
  }
  return soldier->AddAction(child, kChannelKindCode, parent, false);
}
