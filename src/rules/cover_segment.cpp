/*
 * Joins runs of navigation cells into straight cover segments and finds the segments that shelter
 * a point. BuildCoverSegments goes region by region and lets BuildCoverSegmentFromEdge grow a run
 * from each cell still free. Each cell of a run then points to its segment, which keeps the
 * builder from starting there again and lets a query get from the nearest cell to the segment. A
 * segment shelters the side of its left normal, so the order of its two ends matters.
 * CollectCoverSegments answers through the query cache.
 */
#include "rules/cover_segment.h"

#include <cmath>

#include "ai/nav/nav_world.h"
#include "core/math/segment_tests.h"
#include "core/math/vector3_arith.h"
#include "core/math/vector_ops.h"
#include "core/serial/serializable.h"
#include "rules/cover_query_cache.h"
#include "rules/side_relations.h"
#include "world/game_object.h"

namespace {

constexpr float kFar = 1e36f;
// A run bends where a cell's normal turns from the first cell's by more than
// about 18.2 degrees.
constexpr float kBendDot = 0.95f;
// Step 101 gives up the whole run, which also bounds the walk along a boundary that does not come
// back to its first cell.
constexpr int kMaxRunSteps = 100;
// Measured between the corners before trimming: a run of 1.5 leaves a segment of 1.1.
constexpr float kShortestRun = 1.5f;
constexpr float kEndTrim = 0.2f;
// Allowed shortfall of the cosine from 1, about 2.6 degrees off square.
constexpr float kSquare = 0.001f;

// (-d.z, 0, d.x) over the cell's three-dimensional length.
Vector4 CellNormal(const CNavCell* cell) {
  const float dx = cell->B().x - cell->A().x;
  const float dy = cell->B().y - cell->A().y;
  const float dz = cell->B().z - cell->A().z;
  // Height counts in the length, so a sloping cell has a normal shorter than 1: 3 along and 4 up
  // gives 0.6. Two such cells score 0.36 together and count as a bend.
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float k = length == 0.0f ? 0.0f : 1.0f / length;
  return Vector4{-dz * k, 0.0f, dx * k, 1.0f};
}

float SegmentDot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A cell the builder never starts a run from: one already in a segment, an
// open portal, a cell outside the cell map or a barrier.
bool SkippedByBuilder(const CNavCell* cell) {
  using namespace nav_cell_flag;
  // Tested for the first cell of a run; the cells that follow are taken as StepEdge gives them.
  const uint16_t flags = cell->CellFlags();
  return cell->CoverSegment() != nullptr ||
         (cell->Neighbour() != nullptr && ((flags & kPassageMask) != 0 || flags == 0)) ||
         (flags & kNoCellMap) != 0 || (flags & kBarrier) != 0;
}

// The object id of a destructible object that owns the obstacle region, or 0.
uint32_t RegionOwner(const CNavRegion* region) {
  if (!region->IsObstacleRegion()) return 0;
  const uint32_t id = static_cast<const CNavCellRegion*>(region)->GetOwner();
  if (id == 0) return 0;
  const auto* object = dynamic_cast<const CGameObject*>(CSerializable::FindById(id));
  // An object that cannot be damaged is left out as owner, so its segments count as whole for
  // good.
  return object != nullptr && object->hit_points >= 0 ? id : 0;
}

}  // namespace

CCoverSegment::CCoverSegment(const Vector3& start, const Vector3& end, uint32_t owner)
    : start(start), end(end), owner(owner) {
  flags &= ~1u;
}

// Compares ground-plan distances; the earlier edge wins a tie, and a segment without edges gives
// null.
CNavCell* CCoverSegment::FindNearestEdge(const Vector4* point) const {
  float best_distance = kFar;
  CNavCell* best = nullptr;
  for (CNavCell* cell : edges) {
    const float d = cell->HorizontalDistance(point, nullptr);
    if (d < best_distance) {
      best_distance = d;
      best = cell;
    }
  }
  return best;
}

// The exact comparison works because the fraction comes from a whole number. Nearly gone counts as
// gone: 3 hit points of 200 give 0, while 4 give 0.01.
bool CCoverSegment::IsOwnerDestroyed() const { return owner != 0 && GetHealthFraction(this) == 0.0f; }

float GetHealthFraction(const CCoverSegment* segment) {
  if (segment->owner == 0) return 1.0f;
  const auto* object = dynamic_cast<const CGameObject*>(CSerializable::FindById(segment->owner));
  // An owner that no longer exists was destroyed.
  if (object == nullptr) return 0.0f;
  const int32_t maximum = object->max_hit_points;
  // A maximum of 0 is outside what the data gives: such an owner counts as
  // whole rather than dividing by 0.
  if (maximum == 0) return 1.0f;
  const int32_t hit_points = object->hit_points < 0 ? maximum : object->hit_points;
  return static_cast<float>((hit_points * 100 - maximum + 1) / maximum) * 0.01f;
}

// Walks from the first cell backwards and then forwards until the wall bends, and makes the
// segment between the two corners. Null means no segment was made, and no cell has been marked.
CCoverSegment* BuildCoverSegmentFromEdge(CSideRelations& rules, CNavCell* first, uint32_t owner) {
  CNavWorld* world = CNavWorld::Get();
  CList<CNavCell*> cells;
  CList<Vector3> ends;
  cells.PushBack(first);
  // Each cell is compared with the first and not with its neighbour, so a gentle curve still ends
  // the run once it has turned far enough in total.
  const Vector4 first_normal = CellNormal(first);
  for (int direction = 0; direction <= 1; ++direction) {
    const bool forward = direction == 1;
    CNavCell* current = first;
    int steps = 0;
    for (;;) {
      CNavCell* next = CNavCell::StepEdge(world, forward, current->Region(), current);
      // A boundary that simply ends, without a bend, rejects the whole run.
      if (next == nullptr) return nullptr;
      if (SegmentDot(CellNormal(next), first_normal) < kBendDot) {
        // The corner the bending cell shares with the run: its B when walking backwards, its A
        // when walking forwards.
        ends.PushBack(forward ? next->A() : next->B());
        break;
      }
      cells.PushBack(next);
      if (++steps > kMaxRunSteps) return nullptr;
      // Back at the start without a bend: this direction adds no end, and a run with no ends at
      // all is rejected below.
      if (next == first) break;
      current = next;
    }
  }
  if (ends.IsEmpty()) return nullptr;
  // The backward corner was added first and becomes the start. A single corner stands for both
  // ends, and its length of 0 then fails the length test.
  Vector4 p1 = vec3::Point(ends.Head()->value);
  Vector4 p2 = vec3::Point(ends.Count() > 1 ? ends.Head()->next->value : ends.Head()->value);
  if (Vec3Distance(&p1, &p2) < kShortestRun) return nullptr;
  Vector4 d;
  HorizontalDirection(&p1, &p2, &d);
  // Both ends are drawn in along the ground: corners at x = 0 and x = 4 give a segment from 0.2 to
  // 3.8.
  const Vector3 start{p1.x + kEndTrim * d.x, p1.y, p1.z + kEndTrim * d.z};
  const Vector3 end{p2.x - kEndTrim * d.x, p2.y, p2.z - kEndTrim * d.z};
  auto* segment = new CCoverSegment(start, end, owner);
  // Cells are marked after the last rejection, so a failed run leaves them free for another start.
  for (CNavCell* cell : cells) {
    cell->SetCoverSegment(segment);
    segment->edges.PushFront(cell);
  }
  rules.cover_segments.PushFront(segment);
  return segment;
}

int BuildRegionCoverSegments(CNavRegion* region, CSideRelations& rules) {
  if (!region->IsEnabled()) return 0;
  const uint32_t owner = RegionOwner(region);
  int built = 0;
  const int count = region->GetCellCount();
  for (int i = 0; i < count; ++i) {
    CNavCell* cell = region->GetCell(i);
    // A segment built earlier in this loop has marked its cells, so the later ones of the same run
    // are passed over here.
    if (cell == nullptr || SkippedByBuilder(cell)) continue;
    if (BuildCoverSegmentFromEdge(rules, cell, owner) != nullptr) ++built;
  }
  return built;
}

int BuildCoverSegments(CSideRelations& rules) {
  CList<CNavRegion*> regions;
  CNavWorld::CollectAllRegions(regions, CNavWorld::Get());
  int built = 0;
  for (CNavRegion* region : regions) built += BuildRegionCoverSegments(region, rules);
  return built;
}

bool WallGroupReachesPoint(const CCoverSegment* group, const Vector4* point, float* out_distance, float tolerance) {
  if (group == nullptr) return false;
  const Vector4 a = group->Start(), b = group->End();
  return IsPointInFrontOfSegment(&a, &b, point, out_distance, tolerance);
}

// For a segment running along +x the result is +z. Swapping a and b flips the sheltered side.
void SegmentLeftNormal(const Vector4* a, const Vector4* b, Vector4* out) {
  Vector4 t;
  HorizontalDirection(a, b, &t);
  *out = Vector4{-t.z, 0.0f, t.x, 1.0f};
}

namespace {
// The point of the segment nearest to P and the horizontal unit vector from
// it to P.
void SquareFrom(const Vector4* a, const Vector4* b, const Vector4* point, Vector4* nearest, Vector4* n) {
  // Beyond either end the nearest point is that end, so the direction to P is no longer square to
  // the segment; the callers' angle tests rely on this.
  ClosestPointOnSegment(nearest, a, point, b);
  const Vector4 away{point->x - nearest->x, 0.0f, point->z - nearest->z, 1.0f};
  Vec3FlatUnitVector(n, &away);
}
}  // namespace

bool IsPointRightOfSegment(const Vector4* a, const Vector4* b, const Vector4* point) {
  Vector4 nearest, n, left;
  SquareFrom(a, b, point, &nearest, &n);
  SegmentLeftNormal(a, b, &left);
  // Negated, as the right side is the one against the left normal.
  const float dot = -SegmentDot(n, left);
  return dot >= 0.0f && std::fabs(dot - 1.0f) <= kSquare;
}

// The point must be close enough, on the left side, and either square to the segment or within the
// radius of one of its ends. The distance is written only when the answer is true.
bool IsPointInFrontOfSegment(const Vector4* a, const Vector4* b, const Vector4* point, float* out_distance,
                             float radius) {
  Vector4 nearest, n, left;
  SquareFrom(a, b, point, &nearest, &n);
  const float distance = Vec3Distance(point, &nearest);
  if (distance > radius + CSideRelations::Get().rules.cover_proximitythreshold) return false;
  SegmentLeftNormal(a, b, &left);
  const float dot = SegmentDot(n, left);
  if (dot < 0.0f) return false;
  // With a radius of 0 neither end can be nearer than that, so only points square to the segment
  // pass.
  const bool in_front =
      std::fabs(dot - 1.0f) <= kSquare || Vec3Distance(point, a) < radius || Vec3Distance(point, b) < radius;
  if (in_front && out_distance != nullptr) *out_distance = distance;
  return in_front;
}

// `out` should come in empty, because the whole list is stored under this point and radius.
void CollectCoverSegments(CList<CCoverSegment*>* out, const CSideRelations& rules, const Vector4* point,
                          float radius, bool no_store) {
  CCoverQueryCache& cache = CCoverQueryCache::Get();
  if (out != nullptr && cache.FindSegmentList(*out, point, radius, no_store)) return;
  float distance = kFar;
  CNavCell* nearest = nullptr;
  const bool found = CNavWorld::FindNearestPoint(CNavWorld::Get(), nullptr, point, nullptr, nullptr, nullptr,
                                                 &distance, &nearest, nullptr, nullptr, nullptr);
  if (found && nearest != nullptr && distance <= rules.rules.cover_proximitythreshold + radius &&
      out != nullptr && nearest->Region() != nullptr) {
    // Only the segments of the region that holds the nearest cell count.
    for (CNavCell* cell : nearest->Region()->GetWalls()) {
      CCoverSegment* segment = cell->CoverSegment();
      // Several cells share one segment, so it may already be listed.
      if (segment == nullptr || out->Find(segment) != nullptr) continue;
      // The radius helps at tall cells only. A segment turned down at a lower cell is tested again
      // at its next cell and can pass there.
      const float reach = cell->HasTallCover() ? radius : 0.0f;
      const Vector4 a = segment->Start(), b = segment->End();
      if (IsPointInFrontOfSegment(&a, &b, point, nullptr, reach)) out->PushFront(segment);
    }
  }
  // An empty list is stored too, so a place without cover is also answered from the cache next
  // time.
  if (!no_store && out != nullptr) cache.StoreSegmentList(point, radius, *out);
}

// Looks at the single nearest cell and its segment, without the cache. The edge is set only
// together with a returned segment and is null otherwise.
CCoverSegment* FindCoverSegmentAtPoint(const Vector4* point, float radius, CNavCell** out_edge) {
  if (out_edge != nullptr) *out_edge = nullptr;
  CNavCell* nearest = nullptr;
  if (!CNavWorld::FindNearestPoint(CNavWorld::Get(), nullptr, point, nullptr, nullptr, nullptr, nullptr,
                                   &nearest, nullptr, nullptr, nullptr) ||
      nearest == nullptr || nearest->CoverSegment() == nullptr)
    return nullptr;
  CCoverSegment* segment = nearest->CoverSegment();
  const Vector4 a = segment->Start(), b = segment->End();
  if (!IsPointInFrontOfSegment(&a, &b, point, nullptr, radius)) return nullptr;
  if (out_edge != nullptr) *out_edge = nearest;
  return segment;
}
