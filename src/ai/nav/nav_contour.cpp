// Wall contours: stepping from a wall cell to the next along the walls
// (crossing open portals into the neighbouring regions), the class of a point
// near a wall, and following the contour from one wall cell to another.
#include <cmath>

#include "ai/ai_services.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_world.h"
#include "core/math/vector_ops.h"

namespace {

// The contour test gives up after this many steps in each direction.
constexpr int kMaxContourSteps = 101;
// Two walls count as in line when their angle is within this of half a turn.
constexpr float kInLineTolerance = 0.01f;

// Steps round the region's ring of cells. Going back adds count - 1 instead of subtracting 1,
// which keeps the sum from turning negative: index 0 of 5 gives 4 % 5 = 4. The count must not be
// 0.
int NextIndex(int index, int count, bool forward) {
  return forward ? (index + 1) % count : (index + count - 1) % count;
}

}  // namespace

// Starts at the cell's neighbour in the ring and returns the first wall. At an open portal it
// crosses to the twin cell in the next region and goes on from the cell after that twin, so the
// walk keeps to the same side of the walls. Null means that no next wall was found.
CNavCell* CNavCell::StepEdge(CNavWorld* world, bool forward, CNavRegion* region, CNavCell* cell,
                             CNavRegion** outRegion, const Vector4* point) {
  if (region == nullptr || cell == nullptr) return nullptr;
  const int count = region->GetCellCount();
  if (count == 0) return nullptr;
  CNavCell* c = region->GetCell(NextIndex(cell->Index(), count, forward));
  // A sound contour ends at a wall or back in the starting region; damaged
  // data could lead round a ring of other regions for ever.
  int steps_left = (world != nullptr ? world->LevelCellCount() : 0) + 256;
  while (c != nullptr && steps_left-- > 0) {
    if (c->IsWallCell()) {
      if (outRegion != nullptr) *outRegion = c->Region();
      // With a point given, the step must also pass a wide segment test from that point to the
      // corner. When the test returns true, the caller gets its own cell back instead of the next
      // one.
      if (point != nullptr && world != nullptr) {
        const CAITuning& tuning = CAITuning::Get();
        Vector4 corner;
        c->CornerPoint(cell, forward, tuning.Float(kAITuningFormationEdgeSelectionSnapDistance), &corner);
        if (world->TestWideSegment(point, tuning.Float(kAITuningFormationLineFormationSpacing), nullptr,
                                   nullptr, &corner))
          return cell;
      }
      return c;
    }
    CNavRegion* neighbour = c->Neighbour();
    const int neighbour_count = neighbour->GetCellCount();
    // A twin index past the neighbour's cells cannot be followed, so the contour ends here.
    if (c->TwinIndex() >= neighbour_count) return nullptr;
    if (neighbour == region) return nullptr;
    c = neighbour->GetCell(NextIndex(c->TwinIndex(), neighbour_count, forward));
  }
  return nullptr;
}

// The tests run in order of priority and the first match decides. Flags 0x120 hold both kWindow
// and kMark8 and give 3, not 5, because the window is tested first.
int CNavCell::ClassifyPoint(CNavWorld* world, bool forward, CNavRegion* region, CNavCell* cell,
                            float distance, float endDistance, CNavCell** outCell) {
  using namespace nav_cell_flag;
  if (outCell != nullptr) *outCell = nullptr;
  if (cell == nullptr) return 2;
  const uint16_t flags = cell->CellFlags();
  const CAITuning& tuning = CAITuning::Get();
  // Tested before the distance, so class 6 holds however far away the wall is.
  if ((flags & kClass6) != 0) return 6;
  if (flags == 0 || (flags & kNoCellMap) != 0 || distance >= tuning.Float(kAITuningCellmapWallOrderThreshold))
    return 2;
  if ((flags & kClass1) != 0 && !cell->IsObstacleCell()) {
    if (outCell != nullptr) *outCell = StepEdge(world, forward, region, cell);
    return 1;
  }
  // Only near the wall's end can the next wall matter. outCell receives that wall even when the
  // corner does not break and a later test picks the class.
  if (endDistance < tuning.Float(kAITuningCellmapCornerOrderThreshold)) {
    CNavCell* next = StepEdge(world, forward, region, cell);
    if (outCell != nullptr) *outCell = next;
    if (next != nullptr && cell->IsCornerBreak(next, forward)) return 1;
  }
  if ((flags & kWindow) != 0) return 3;
  if ((flags & kMark8) != 0) return 5;
  if ((flags & 0x2) != 0) return 7;
  return 0;
}

// Walks the contour from start both ways, adding up the length from corner to corner, and asks
// whether target turns up within maxDistance. The direction reported is 1 for forward and 0 for
// backward.
bool CNavWorld::CanReachCell(const Vector4* point, CNavCell* start, const Vector4* startPoint,
                             CNavCell* target, float maxDistance, bool allowBit5, bool allowPassage,
                             int* outDirection, bool straightOnly) {
  using namespace nav_cell_flag;
  if (start == nullptr) return false;
  if (start == target) {
    if (outDirection != nullptr) {
      // No walk is needed on the same cell: the direction is the sign of the dot product between
      // the move and the wall's line from A to B.
      const Vector4 away{point->x - startPoint->x, point->y - startPoint->y, point->z - startPoint->z, 1.0f};
      const Vector4 along{target->B().x - target->A().x, target->B().y - target->A().y,
                          target->B().z - target->A().z, 1.0f};
      Vector4 u, v;
      Vec3Normalize(&u, &away);
      Vec3Normalize(&v, &along);
      *outDirection = u.x * v.x + u.y * v.y + u.z * v.z > 0.0f ? 1 : 0;
    }
    return true;
  }
  if (start->IsObstacleCell() || (target != nullptr && target->IsObstacleCell())) return false;
  const float snap = CAITuning::Get().Float(kAITuningFormationEdgeSelectionSnapDistance);
  float best = kNavFar;
  int best_direction = 0;
  for (int direction = 0; direction <= 1; ++direction) {
    const bool forward = direction == 1;
    Vector4 current = *startPoint;
    float total = 0.0f;
    int steps = 0;
    CNavCell* c = start;
    for (;;) {
      CNavCell* n = CNavCell::StepEdge(this, forward, c->Region(), c);
      if (n == nullptr) return false;
      Vector4 corner;
      n->CornerPoint(c, forward, snap, &corner);
      total += Vec3Distance(&corner, &current);
      current = corner;
      ++steps;
      bool in_line = true;
      if (straightOnly) in_line = std::fabs(c->AngleBetween(n, forward) - kPi) <= kInLineTolerance;
      const uint16_t flags = n->CellFlags();
      // These limits come before the target test, so a target that is itself a window is refused
      // unless allowBit5 is set. Meeting start again means the walk has gone right round.
      if (n == start || ((flags & kPassageMask) != 0 && !allowPassage) ||
          ((flags & kWindow) != 0 && !allowBit5) || (flags & kNoCellMap) != 0 || total > maxDistance ||
          !in_line)
        break;
      if (n == target) {
        if (outDirection == nullptr) return true;
        // With a direction wanted, both ways are walked and the shorter wins: 7 backward and 4
        // forward give direction 1. A tie keeps backward, which is walked first.
        if (total < best) {
          best = total;
          best_direction = direction;
        }
        break;
      }
      // Comes after the target test, so the 101st wall can still be the target.
      if (steps >= kMaxContourSteps) break;
      c = n;
    }
  }
  if (best < kNavFar) {
    if (outDirection != nullptr) *outDirection = best_direction;
    return true;
  }
  return false;
}
