// Point, wall and box queries of the navigation world.
#include <cmath>

#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_query_scope.h"
#include "ai/nav/nav_world.h"
#include "core/math/matrix_ops.h"
#include "core/math/oriented_box.h"
#include "ai/nav/nav_flags.h"
#include "rules/side_relations.h"
#include "script/npc/group_manager.h"

namespace {

// How far a rectangle's edge may miss a row line and still meet it.
constexpr float kRowLineSlack = 0.05f;

// A grid index from a coordinate, clamped to 0..31; false for a value that is
// not a number (extents of 0).
bool ClampedGridIndex(float half, float width, float coordinate, int* index) {
  // Shifts a coordinate centred on the origin to start at 0, then counts in bucket widths: with
  // half 160 and width 10, coordinate 25 gives 18.5 and so index 18. Values off the grid are
  // clamped before the cast and land in the border bucket.
  const float q = (half + coordinate) / width;
  // NaN fails both comparisons below and would reach the cast to int, which is undefined for it. A
  // non-zero sum over a zero width gives infinity instead, which clamps to 0 or 31.
  if (std::isnan(q)) return false;
  *index = q < 0.0f ? 0 : (q >= 31.0f ? 31 : static_cast<int>(q));
  return true;
}

// Takes the point into the box's own frame, where one comparison per axis decides; a point exactly
// on a face counts as inside.
bool InsideBox(const OrientedBox* box, const Vector3& point) {
  const Vector4 p{point.x, point.y, point.z, 1.0f};
  Vector4 local;
  Mat4InverseTransformPoint(&local, &box->frame, &p);
  return std::fabs(local.x) <= box->halfExtents.x && std::fabs(local.y) <= box->halfExtents.y &&
         std::fabs(local.z) <= box->halfExtents.z;
}

// A wall cell, or a passable portal closed to the requester or barred while
// the blocked-cells switch is on.
bool CollectsCell(const CNavCell* cell, const NavQueryState& query) {
  if (cell->IsWallCell()) return true;
  if (CGroupManager::Get().IsUnitInGroup(cell->GroupId(), query.requester)) return true;
  return query.blockedCells && (cell->CellFlags() & nav_cell_flag::kBarrier) != 0;
}

}  // namespace

// False, with no output written, when no region is found or it has no cells. True does not promise
// a wall: if none qualifies, the cell and end point are null and the distances stay kNavFar, so
// callers must test the cell. Any output pointer may be null.
bool CNavWorld::FindNearestPoint(CNavWorld* world, CNavRegion* region, const Vector4* point,
                                 float* outEndDistance, const Vector3** outEndPoint, CNavCell** outClassCell,
                                 float* outDistance, CNavCell** outCell, int* outClass, int* outEnd,
                                 Vector4* outNearest) {
  if (region == nullptr) region = FindRegionAtPoint(world, point, nullptr, kNavRegionTolerance);
  if (region == nullptr || region->GetCellCount() == 0) return false;
  CNavCell* best = nullptr;
  float best_distance = kNavFar;
  Vector4 nearest{kNavFar, kNavFar, kNavFar, 1.0f};
  for (CNavCell* cell : region->GetWalls()) {
    // AddCell puts every cell of a region on its wall list, passable portals included, so they are
    // filtered out here.
    if (!cell->IsWallCell()) continue;
    // A disabled obstacle can still have its walls on this list, so its state is tested for each
    // cell.
    if (cell->IsObstacleCell() && !cell->Region()->IsEnabled()) continue;
    Vector4 closest;
    const float d = CNavCell::DistanceToPoint(point, cell, &closest);
    if (d < best_distance) {
      best_distance = d;
      best = cell;
      nearest = closest;
    }
  }
  float end_distance = kNavFar;
  const Vector3* end_point = nullptr;
  int end = 0;
  if (best != nullptr) best->NearestEndPoint(point, &end_distance, &end_point, &end);
  CNavCell* class_cell = nullptr;
  // The nearest wall may belong to an obstacle, so its own region is classified; the searched
  // region stands in only when there is no wall.
  const int code = CNavCell::ClassifyPoint(world, end == 1, best != nullptr ? best->Region() : region, best,
                                           best_distance, end_distance, &class_cell);
  if (outEndDistance != nullptr) *outEndDistance = end_distance;
  if (outEndPoint != nullptr) *outEndPoint = end_point;
  if (outClassCell != nullptr) *outClassCell = class_cell;
  if (outDistance != nullptr) *outDistance = best_distance;
  if (outCell != nullptr) *outCell = best;
  if (outClass != nullptr) *outClass = code;
  if (outEnd != nullptr) *outEnd = end;
  if (outNearest != nullptr) *outNearest = nearest;
  return true;
}

// Works on the box's outline in x and z only, row by row, and appends each bucket with its columns
// ascending. `out` is not cleared first.
void CNavWorld::CollectBucketsInBox(const CNavWorld* world, const OrientedBox* box,
                                    CList<NavGridBucket>& out) {
  const float width_x = world->extent_x_ / 32.0f, width_z = world->extent_z_ / 32.0f;
  const float half_x = world->extent_x_ / 2.0f, half_z = world->extent_z_ / 2.0f;
  const float* axis_x = box->frame.Row(0);
  const float* axis_z = box->frame.Row(2);
  const float* centre = box->frame.Row(3);
  const float hx = box->halfExtents.x, hz = box->halfExtents.z;
  // The rectangle's corners in order round it.
  float cx[4], cz[4];
  // Neighbouring entries must differ in one sign only, because the loop below takes corners i and
  // i + 1 as an edge; another order would turn some edges into diagonals.
  const float signs[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) {
    cx[i] = centre[0] + axis_x[0] * hx * signs[i][0] + axis_z[0] * hz * signs[i][1];
    cz[i] = centre[2] + axis_x[2] * hx * signs[i][0] + axis_z[2] * hz * signs[i][1];
  }
  // Starts inverted so that the first corner sets both limits.
  int first_row = 31, last_row = 0;
  for (int i = 0; i < 4; ++i) {
    int row = 0;
    if (!ClampedGridIndex(half_z, width_z, cz[i], &row)) return;
    if (row < first_row) first_row = row;
    if (row > last_row) last_row = row;
  }
  for (int row = first_row; row <= last_row; ++row) {
    const float low = static_cast<float>(row) * width_z - half_z;
    const float high = low + width_z;
    bool any = false;
    float min_x = 0.0f, max_x = 0.0f;
    auto reach = [&](float x) {
      if (!any || x < min_x) min_x = x;
      if (!any || x > max_x) max_x = x;
      any = true;
    };
    // The outline is convex, so its x range within a row is reached either where an edge crosses
    // one of the row's two lines or at a corner inside the row. Both kinds of point are gathered.
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4;
      const float z_min = cz[i] < cz[j] ? cz[i] : cz[j];
      const float z_max = cz[i] < cz[j] ? cz[j] : cz[i];
      for (const float line : {low, high}) {
        if (line < z_min - kRowLineSlack || line > z_max + kRowLineSlack) continue;
        const float dz = cz[j] - cz[i];
        // An edge parallel to the line has no single crossing and would divide by almost 0, so
        // both its ends count.
        if (std::fabs(dz) < 1e-6f) {
          reach(cx[i]);
          reach(cx[j]);
          continue;
        }
        // The slack admits lines just past the edge's end: for z from 0 to 10 and a line at 10.04,
        // t is 1.004 and is cut to 1, which keeps the x on the edge.
        float t = (line - cz[i]) / dz;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        reach(cx[i] + (cx[j] - cx[i]) * t);
      }
      // Without this, a rectangle lying wholly between the two lines would meet neither and yield
      // no buckets.
      if (cz[i] >= low - kRowLineSlack && cz[i] <= high + kRowLineSlack) reach(cx[i]);
    }
    if (!any) continue;
    int first_column = 0, last_column = 0;
    if (!ClampedGridIndex(half_x, width_x, min_x, &first_column) ||
        !ClampedGridIndex(half_x, width_x, max_x, &last_column))
      return;
    for (int column = first_column; column <= last_column; ++column)
      out.PushBack(NavGridBucket{static_cast<uint8_t>(column), static_cast<uint8_t>(row)});
  }
}

// Walks a region's cells and obstacles and, with `recurse`, the neighbours behind cells that touch
// the box. The caller must set box, result and a fresh stamp; matches go to the front of the
// result.
void CNavWorld::FloodBox(NavQueryState& query, CNavRegion* region, bool recurse) {
  if (region == nullptr || query.box == nullptr || query.result == nullptr) return;
  if (recurse) {
    if (region->GetMark() == query.stamp) return;
    // Marked before the cells are walked: neighbours link back to each other, so a later mark
    // would let the recursion run round without end.
    region->SetMark(query.stamp);
  }
  const int count = region->GetCellCount();
  for (int i = 0; i < count; ++i) {
    CNavCell* cell = region->GetCell(i);
    const Vector4 a{cell->A().x, cell->A().y, cell->A().z, 1.0f};
    const Vector4 b{cell->B().x, cell->B().y, cell->B().z, 1.0f};
    Vector4 normal;
    // Both directions of the segment are tried; testing A alone is enough for a cell that lies
    // wholly inside.
    const bool takes_part = SegmentEntersBox(query.box, &a, &b, &normal) <= 1.0f ||
                            SegmentEntersBox(query.box, &b, &a, &normal) <= 1.0f ||
                            InsideBox(query.box, cell->A());
    if (!takes_part) continue;
    if (CollectsCell(cell, query) && cell->GetRegion(nullptr)->IsEnabled()) query.result->PushFront(cell);
    // Does not depend on the cell being collected: an open portal stays out of the result yet
    // still carries the flood on.
    if (cell->Neighbour() != nullptr && recurse) FloodBox(query, cell->Neighbour(), recurse);
  }
  for (CNavCellRegion* obstacle : region->GetObstacles()) FloodBox(query, obstacle, recurse);
}

// Takes walls and portals alike, from this region's own cells only; neighbours and obstacles are
// not visited.
void CNavWorld::CollectCellsNearPoint(NavQueryState& query, CNavRegion* region) {
  if (region == nullptr || query.result == nullptr) return;
  const int count = region->GetCellCount();
  for (int i = 0; i < count; ++i) {
    CNavCell* cell = region->GetCell(i);
    if (CNavCell::DistanceToPoint(&query.point, cell, nullptr) <= query.radius + 0.2f)
      query.result->PushFront(cell);
  }
}

// `out` should come in empty, since the result only says whether it holds anything at the end.
bool CNavWorld::CollectWallsInBox(CNavRegion* region, const OrientedBox* box, CList<CNavCell*>& out) {
  NavQueryScope scope(*this);
  NavQueryState query;
  query.box = box;
  query.point = Vector4{box->frame.At(3, 0), box->frame.At(3, 1), box->frame.At(3, 2), 1.0f};
  query.result = &out;
  // A new stamp keeps marks left by earlier floods from counting as visited.
  query.stamp = NextVisitStamp();
  if (region == nullptr) region = FindRegionAtPoint(this, &query.point, nullptr, kNavRegionTolerance);
  if (region == nullptr) return false;
  FloodBox(query, region, true);
  return !out.IsEmpty();
}

// `mid_height` describes the nearest wall at whatever distance, so it can be true while the
// function returns false.
bool CNavWorld::IsNearLowWall(CNavWorld* world, const Vector4* point, bool* mid_height) {
  if (mid_height != nullptr) *mid_height = false;
  float distance = 1e36f;
  CNavCell* cell = nullptr;
  if (!FindNearestPoint(world, nullptr, point, nullptr, nullptr, nullptr, &distance, &cell, nullptr, nullptr,
                        nullptr) ||
      cell == nullptr)
    return false;
  // Both height limits are exclusive: 1.0 and 9.9 themselves do not count.
  if (mid_height != nullptr) {
    *mid_height = (cell->CellFlags() & nav_cell_flag::kLowWall) != 0 && cell->HeightValue() > 1.0f &&
                  cell->HeightValue() < 9.9f;
  }
  return cell->IsLowWall() && CSideRelations::Get().rules.cover_proximitythreshold > distance;
}
