/*
 * Marks the navigation regions that can be reached from a start region, spreading breadth-first
 * through a fixed ring of region pointers. Start wipes the old marks and queues the first region,
 * and Run repeats Step until the ring is empty. Step marks a neighbour before it queues it, so no
 * region enters the ring twice in one flood. The marks sit on the regions themselves, so all
 * floods share one set and a new Start discards the last result.
 */
#include "hud/region_flood_fill.h"

#include <cmath>

#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "core/containers/list.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "world/anim_prop.h"
#include "world/game_object.h"

// A region holds a gate when it is the outline of a placed object that is a
// "CAnimGate".
bool CRegionFloodFill::HoldsGate(const CNavRegion* region) {
  // An owner id of 0 means that no object stands behind the outline. An id that finds nothing, or
  // something other than a game object, also ends in false through the cast.
  const auto* outline = dynamic_cast<const CNavCellRegion*>(region);
  if (outline == nullptr || outline->GetOwner() == 0) return false;
  const auto* object = dynamic_cast<const CGameObject*>(CSerializable::FindById(outline->GetOwner()));
  return object != nullptr && object->IsType(kTypeCAnimGate);
}

namespace {
bool Passable(const CNavCell* cell) {
  const uint16_t flags = cell->CellFlags();
  // Passable when no flag is set, or when bit 0, 2 or 4 is: 0x02 alone blocks, while 0x03 passes.
  return flags == 0 || (flags & 0x15u) != 0;
}
}  // namespace

void ClearRegionVisitedFlags() {
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr) return;
  CList<CNavRegion*> regions;
  CNavWorld::CollectRegions(regions, world);
  for (CListNode<CNavRegion*>* node = regions.Head(); node != nullptr; node = node->next)
    if (node->value != nullptr) node->value->SetReachMark(false);
  regions.Clear();
}

void CRegionFloodFill::Start(const Vector3& centre, float radius, CNavRegion* start) {
  oldest_ = count_ = dropped_ = 0;
  centre_ = centre;
  radius_squared_ = radius * radius;
  ClearRegionVisitedFlags();
  if (start != nullptr && !HoldsGate(start)) {
    start->SetReachMark(true);
    Push(start);
  }
}

void CRegionFloodFill::Push(CNavRegion* region) {
  if (count_ >= kQueue) {
    // The region stays marked but is not expanded.
    ++dropped_;
    LOG_DEBUG(logcat::kHUD, "region flood fill: queue of %d full, region %u dropped", kQueue,
              region != nullptr ? static_cast<unsigned>(region->GetIndex()) : 0u);
    return;
  }
  // Wraps at the end of the array: with the oldest entry at 62 and 3 queued, the new one goes to
  // slot 65 % 64 = 1.
  ring_[(oldest_ + count_) % kQueue] = region;
  ++count_;
}

void CRegionFloodFill::Pop() {
  if (count_ == 0) return;
  oldest_ = (oldest_ + 1) % kQueue;
  --count_;
}

void CRegionFloodFill::Step() {
  if (count_ == 0) return;
  CNavRegion* region = ring_[oldest_];
  Pop();
  const int edges = region->GetCellCount();
  for (int i = 0; i < edges; ++i) {
    const CNavCell* edge = region->Cells()[i];
    CNavRegion* next = edge != nullptr ? edge->Neighbour() : nullptr;
    if (next == nullptr || !Passable(edge) || next->HasReachMark()) continue;
    bool in_range = false;
    // One corner strictly inside the radius is enough, with height ignored. A region that fails
    // stays unmarked, so it can be tested again from another neighbour.
    for (int k = 0; k < next->GetCellCount() && !in_range; ++k) {
      const Vector3& p = next->Cells()[k]->A();
      const float dx = p.x - centre_.x, dz = p.z - centre_.z;
      in_range = dx * dx + dz * dz < radius_squared_;
    }
    if (!in_range || HoldsGate(next)) continue;
    next->SetReachMark(true);
    Push(next);
  }
}

int CRegionFloodFill::Run() {
  int expanded = 0;
  while (count_ > 0) {
    Step();
    ++expanded;
  }
  return expanded;
}

void MarkReachableRegions(CNavRegion* unit_region) {
  if (unit_region == nullptr) return;
  CRegionFloodFill fill;
  Vector4 centre;
  unit_region->GetCentre(&centre);
  // The radius is squared as a float: 1e18 gives 1e36, which still fits below the float limit of
  // about 3.4e38.
  fill.Start(Vector3{centre.x, centre.y, centre.z}, 1.0e18f, unit_region);
  fill.Run();
}
