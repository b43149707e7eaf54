// Segment walks, wall contact and region claims.
#include <cfloat>
#include <cmath>

#include "ai/ai_services.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_push_passes.h"
#include "ai/nav/nav_query_scope.h"
#include "ai/nav/nav_world.h"
#include "core/math/vector_ops.h"
#include "script/npc/group_manager.h"

namespace {

// A walk that ends this close to a portal does not enter the neighbour.
constexpr float kEndOnPortal = 0.001f;
// Wall queries look this far past the radius.
constexpr float kReachSlack = 0.2f;
// A flood only takes a region whose floor lies within this of the point.
constexpr float kFloodHeightWindow = 2.0f;

// Zero counts as the positive side, so a point exactly on a cell's line stands on the open side: a
// walk that stops on a wall's line from within does not cross it.
float Side(float value) { return value < 0.0f ? -1.0f : 1.0f; }

// True makes the cell a wall for this requester in the walks, floods and pushes below, even where
// its flags would let the requester through.
bool InGroup(const CNavCell* cell, const CCore* requester) {
  return CGroupManager::Get().IsUnitInGroup(cell->GroupId(), requester);
}

}  // namespace

// Returns true on a hit and writes the hit outputs only then. False means a clear walk, but also a
// null region or one that does not hold `a`, so the caller has to pass the region the segment
// starts in.
bool CNavWorld::TestSegment(const Vector4* a, const Vector4* b, CNavCell** hitCell, bool doorOption,
                            CList<CNavRegion*>* visited, const CNavRegion* excludedRegion,
                            const CCore* requester, bool ignoreObstacles, Vector4* hitPoint,
                            Vector4* hitNormal, CNavRegion* region) {
  NavQueryScope scope(*this);
  NavWalkState walk;
  walk.hitCell = hitCell;
  walk.requester = requester;
  walk.ignoreObstacles = ignoreObstacles;
  walk.hitNormal = hitNormal;
  walk.hitPoint = hitPoint;
  // A straight walk passes each convex region once at most.
  walk.maxDepth = region_count_ > 0 ? region_count_ : 1;
  if (region == nullptr || !region->ContainsPoint(a, true, excludedRegion, 0, kNavRegionTolerance)) return false;
  // Both ends are flattened to y 0, so the whole walk runs in the ground plane and a reported hit
  // point has y 0, not the floor's height.
  const Vector4 from{a->x, 0.0f, a->z, 1.0f};
  const Vector4 to{b->x, 0.0f, b->z, 1.0f};
  return WalkSegment(walk, region, &from, &to, nullptr, doorOption, visited);
}

bool CNavWorld::WalkSegment(NavWalkState& walk, CNavRegion* region, const Vector4* a, const Vector4* b,
                            const CNavRegion* cameFrom, bool doorOption, CList<CNavRegion*>* visited) {
  // Damaged data could make a walk go round for ever: it stops at a depth
  // equal to the region count.
  if (region == nullptr || walk.depth >= walk.maxDepth) return false;
  // The depth counts the regions on the current chain and drops again on return, so it limits
  // nesting, not total work. A walk cut off at the limit reports no hit.
  ++walk.depth;
  const bool hit = WalkSegmentStep(walk, region, a, b, cameFrom, doorOption, visited);
  --walk.depth;
  return hit;
}

// Looks for cells of the region that the segment crosses. A blocking one ends the walk with a hit;
// an open portal restarts the walk in the neighbour from the crossing point, and a hit found there
// is passed straight back. The first blocking crossing in wall-list order is the one reported.
bool CNavWorld::WalkSegmentStep(NavWalkState& walk, CNavRegion* region, const Vector4* a, const Vector4* b,
                                const CNavRegion* cameFrom, bool doorOption, CList<CNavRegion*>* visited) {
  using namespace nav_cell_flag;
  // Pushed on entry, so the start region is included and the region entered last is at the front.
  if (visited != nullptr) visited->PushFront(region);
  for (CNavCell* c : region->GetWalls()) {
    if (c->IsObstacleCell()) {
      const CNavRegion* obstacle = c->Region();
      if ((obstacle->IsFlag9() && obstacle_bypass_ != 0) || walk.ignoreObstacles || !obstacle->IsEnabled())
        continue;
    }
    if (!c->IsInRegion(region)) continue;
    CNavRegion* neighbour = c->Neighbour();
    // The walk starts exactly on the portal it came through, where rounding may put it on either
    // side; without this skip it could turn back into the region it just left.
    if (cameFrom != nullptr && cameFrom == neighbour) continue;
    const uint16_t flags = c->CellFlags();
    bool blocks;
    // A cell without a neighbour is a solid edge, so neither the door option nor its flags can
    // open it.
    if (neighbour == nullptr || InGroup(c, walk.requester)) {
      blocks = true;
    } else if (doorOption) {
      // With the door option a marked doorway (bit 8) lets the walk through,
      // and a passage stops it only when it is closed to the graphs (bit 2).
      blocks = (flags & kPassageMask) != 0 && (flags & kClosedToGraphs) != 0;
    } else {
      blocks = (flags & kMark8) != 0;
    }
    const Vector3& ca = c->A();
    const float ex = c->B().x - ca.x, ez = c->B().z - ca.z;
    // n = (-e.z, 0, e.x): the side of a point is the sign of n.(P - A).
    const float na = -ez * (a->x - ca.x) + ex * (a->z - ca.z);
    // Example: A (0, 0), B (4, 0) in x-z give n = (0, 4). A start at (1, 1) has na = 4 and an end
    // at (1, -3) has nb = -12, so the segment crosses the cell's line.
    const float nb = -ez * (b->x - ca.x) + ex * (b->z - ca.z);
    if (Side(na) == Side(nb)) continue;
    const float sx = b->x - a->x, sz = b->z - a->z;
    // The first test only shows that the endless line through the cell is crossed. This one asks
    // whether A and B lie on opposite sides of the segment, so that the crossing falls between
    // them.
    const float ma = -sz * (ca.x - a->x) + sx * (ca.z - a->z);
    const float mb = -sz * (c->B().x - a->x) + sx * (c->B().z - a->z);
    if (Side(ma) == Side(mb)) continue;
    const float da = std::fabs(na), db = std::fabs(nb);
    const float sum = da + db;
    // The two distances split the segment in proportion: na = 4 and nb = -12 give t = 4 / 16 =
    // 0.25, which puts the crossing at (1, 0).
    const float t = sum == 0.0f ? 0.0f : da / sum;
    const Vector4 crossing{a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t, a->z + (b->z - a->z) * t,
                           1.0f};
    if (blocks || sum == 0.0f) {
      if (walk.hitPoint != nullptr) *walk.hitPoint = crossing;
      if (walk.hitNormal != nullptr) {
        const Vector4 n{-ez, 0.0f, ex, 1.0f};
        Vec3Normalize(walk.hitNormal, &n);
        walk.hitNormal->w = 1.0f;
      }
      if (walk.hitCell != nullptr) *walk.hitCell = c;
      return true;
    }
    // A segment that ends on the portal stays in this region, so the neighbour is neither searched
    // nor added to `visited`.
    if (Vec3NearlyEqual(&crossing, b, kEndOnPortal)) continue;
    if (WalkSegment(walk, neighbour, &crossing, b, region, doorOption, visited)) return true;
  }
  return false;
}

// Tests the two long edges of a strip, each half the width from the line a-b, and not the line
// itself. A level segment along +x with width 1 is tested at z + 0.5 and then at z - 0.5; the
// first hit ends the test. A side whose start lies in no region counts as clear.
bool CNavWorld::TestWideSegment(const Vector4* a, float width, CNavCell** hitCell, const CCore* requester,
                                const Vector4* b) {
  const Vector4 along{b->x - a->x, b->y - a->y, b->z - a->z, 1.0f};
  Vector4 d;
  Vec3Normalize(&d, &along);
  const float half = width / 2.0f;
  const Vector4 side{-d.z * half, 0.0f, d.x * half, 1.0f};
  for (const float sign : {1.0f, -1.0f}) {
    const Vector4 from{a->x + side.x * sign, a->y + side.y * sign, a->z + side.z * sign, 1.0f};
    const Vector4 to{b->x + side.x * sign, b->y + side.y * sign, b->z + side.z * sign, 1.0f};
    CNavRegion* region = FindRegionAtPoint(this, &from, nullptr, kNavRegionTolerance);
    if (region != nullptr &&
        TestSegment(&from, &to, hitCell, false, nullptr, nullptr, requester, false, nullptr, nullptr, region))
      return true;
  }
  return false;
}

// True needs a region and a non-empty list. `out` is not emptied first, so cells already in it
// count as found.
bool CNavWorld::FindWallCellsNear(CNavRegion* region, const Vector4* point, float radius,
                                  CList<CNavCell*>& out, const CCore* requester, bool blockedCells) {
  NavQueryScope scope(*this);
  return CollectWallsNear(region, point, radius, out, requester, blockedCells) && !out.IsEmpty();
}

// True only says that a region was found; the list may still be empty. PushOutOfWalls relies on
// this to succeed where no wall is near. A null region is looked up from the point.
bool CNavWorld::CollectWallsNear(CNavRegion* region, const Vector4* point, float radius,
                                 CList<CNavCell*>& out, const CCore* requester, bool blockedCells) {
  NavQueryState query;
  query.requester = requester;
  query.blockedCells = blockedCells;
  query.point = *point;
  query.radius = radius;
  query.result = &out;
  query.stamp = NextVisitStamp();
  if (region == nullptr) region = FindRegionAtPoint(this, point, nullptr, kNavRegionTolerance);
  if (region == nullptr) return false;
  FloodWallCells(query, region);
  return true;
}

// Spreads from region to region through cells near the point. The mark is set before any neighbour
// is visited, so regions that border each other do not recurse for ever, and each region is
// handled once per stamp.
void CNavWorld::FloodWallCells(NavQueryState& query, CNavRegion* region) {
  if (region == nullptr || query.result == nullptr) return;
  if (region->GetMark() == query.stamp || (region->IsFlag9() && obstacle_bypass_ != 0)) return;
  region->SetMark(query.stamp);
  const int count = region->GetCellCount();
  for (int i = 0; i < count; ++i) {
    CNavCell* c = region->GetCell(i);
    // A cell out of reach is neither collected nor crossed, which keeps the flood local: with
    // radius 0.5 it stops at cells more than 0.7 away.
    if (CNavCell::DistanceToPoint(&query.point, c, nullptr) > query.radius + kReachSlack) continue;
    if (std::fabs(query.point.y - region->GetHeight()) > kFloodHeightWindow) continue;
    const bool collected = c->IsWallCell() || InGroup(c, query.requester) ||
                           (query.blockedCells && (c->CellFlags() & nav_cell_flag::kBarrier) != 0);
    // A disabled obstacle is still walked and marked, but its cells are left out of the result.
    if (collected && c->Region()->IsEnabled()) query.result->PushFront(c);
    if (c->Neighbour() != nullptr) FloodWallCells(query, c->Neighbour());
  }
  for (CNavCellRegion* obstacle : region->GetObstacles()) FloodWallCells(query, obstacle);
}

// Gives the depth and direction that move a circle at p clear of one cell. u runs from A to B and
// (-u.z, u.x) points to the open side. Three cases follow: before A, past B, or alongside the
// cell. A negative depth means that the circle does not reach it.
NavCellPush NavWallCellPush(const CNavCell& cell, const Vector4& p, float radius) {
  NavCellPush push;
  const CNavCell* c = &cell;
  const Vector4 along{c->B().x - c->A().x, 0.0f, c->B().z - c->A().z, 1.0f};
  Vector4 u;
  Vec3Normalize(&u, &along);
  const float pax = p.x - c->A().x, paz = p.z - c->A().z;
  const float pbx = p.x - c->B().x, pbz = p.z - c->B().z;
  // Off an end on the open side the push goes straight away from the end,
  // in the ground plane.
  auto off_end = [&](float vx, float vz) {
    // Both callers come here only with p strictly beyond an end, so the vector is never zero and
    // can be normalized.
    const float length = std::sqrt(vx * vx + vz * vz);
    push.depth = radius - length;
    const Vector4 v{vx, 0.0f, vz, 1.0f};
    Vec3Normalize(&push.direction, &v);
  };
  if (-(u.x * pax + u.z * paz) > 0.0f) {
    if (paz * u.x - pax * u.z > 0.0f) {
      off_end(pax, paz);
    } else {
      // Behind the wall and before A, the shortest way round is along the wall's own line, so the
      // push runs back past A instead of through the wall.
      push.depth = radius - std::fabs(u.x * pax + u.z * paz);
      push.direction = Vector4{-u.x, 0.0f, -u.z, 1.0f};
    }
  } else if (u.x * pbx + u.z * pbz > 0.0f) {
    if (pbz * u.x - pbx * u.z > 0.0f) {
      off_end(pbx, pbz);
    } else {
      push.depth = radius - std::fabs(u.x * pbx + u.z * pbz);
      push.direction = Vector4{u.x, 0.0f, u.z, 1.0f};
    }
  } else {
    // s is the signed distance from the wall's line. With radius 0.5, s = 0.3 gives depth 0.2, s =
    // -0.3 gives 0.8, which carries the centre back to the open side, and s = -0.6 gives -1, too
    // far behind to be pulled through.
    const float s = paz * u.x - pax * u.z;
    if (s > 0.0f)
      push.depth = radius - s;
    else
      push.depth = std::fabs(s) < radius ? radius + std::fabs(s) : -1.0f;
    push.direction = Vector4{-u.z, 0.0f, u.x, 1.0f};
  }
  return push;
}

// On success `out` holds the pushed point, or the point itself when nothing pushes. On false, when
// no region holds the point, `out` is left as it was.
bool CNavWorld::PushOutOfWalls(const Vector4* point, float radius, Vector4* out, CNavRegion* region,
                               CList<Vector3>* constraints, bool doorOption, const CCore* requester,
                               bool blockedCells) {
  using namespace nav_cell_flag;
  NavQueryScope scope(*this);
  CList<CNavCell*> cells;
  if (!CollectWallsNear(region, point, radius, cells, requester, blockedCells)) return false;

  CList<Vector3> own_constraints;
  // A caller's list is used in place: what it already holds goes into the passes, so constraints
  // can carry over from one call to the next.
  CList<Vector3>& used = constraints != nullptr ? *constraints : own_constraints;
  Vector4 p = *point;
  // Narrows the gathered cells to those that push. Group cells do so whatever their flags. Without
  // the door option, marked doorways and passages that are not closed are let through; with it
  // they can push, unlike in WalkSegmentStep, where the option opens marked doorways. Barrier
  // cells push only on request.
  const auto is_wall = [&](const CNavCell* c) {
    if (InGroup(c, requester)) return true;
    const uint16_t flags = c->CellFlags();
    return (c->Neighbour() == nullptr || c->IsWallCell()) &&
           (doorOption || (flags & kPassageMask) == 0 || (flags & kClosedToGraphs) != 0) &&
           (doorOption || (flags & kMark8) == 0) && ((flags & kBarrier) == 0 || blockedCells);
  };
  NavRunPushPasses(cells, p, radius, kReachSlack, used, is_wall, [](const CNavCell*) {});
  *out = p;
  return true;
}

bool CNavWorld::CollectWallCellsInBox(const OrientedBox* box, CList<CNavCell*>& out) {
  NavQueryScope scope(*this);
  CList<NavGridBucket> buckets;
  CollectBucketsInBox(this, box, buckets);
  NavQueryState query;
  query.box = box;
  query.result = &out;
  // One stamp serves all buckets, because the same region can be listed in several of them.
  query.stamp = NextVisitStamp();
  for (const NavGridBucket& bucket : buckets)
    for (CNavRegion* region : grid_[bucket.row][bucket.column]) FloodBox(query, region, false);
  return !out.IsEmpty();
}

// A claim stores the team's name hash, not a pointer, so the team is looked up on each call and a
// claim can outlive its team.
CAITeam* CNavWorld::GetRegionTeam(const CNavRegion* region) const {
  if (region == nullptr) return nullptr;
  const auto* node = region_values_.Find(region->GetId());
  return node != nullptr ? CAIManager::Get().FindTeamByName(node->value) : nullptr;
}

// Only the holder can release a living team's claim; a claim whose team is no longer found can be
// released by anyone.
void CNavWorld::ReleaseClaim(const CNavRegion* region, const CAITeam* team) {
  if (region == nullptr) return;
  const CAITeam* current = GetRegionTeam(region);
  if (current != nullptr && current != team) return;
  region_values_.EraseKey(region->GetId());
}

// Another living team's claim is never taken over: the call returns false and changes nothing. A
// null team drops the claim whoever holds it, and claiming a region the team already holds
// succeeds.
bool CNavWorld::SetRegionTeam(const CNavRegion* region, const CAITeam* team) {
  if (region == nullptr) return false;
  const CAITeam* current = GetRegionTeam(region);
  if (current != nullptr && team != nullptr && current != team) return false;
  if (current == team) return true;
  const uint32_t key = region->GetId();
  if (team == nullptr) {
    region_values_.EraseKey(key);
    return true;
  }
  // No team holds the region: a claim left by a team that no longer exists is
  // overwritten.
  if (auto* node = region_values_.Find(key))
    node->value = team->GetNameHash();
  else
    region_values_.Insert(key, team->GetNameHash());
  return true;
}
