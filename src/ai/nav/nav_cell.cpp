/*
 * Answers geometric and wall questions about one cell, a directed segment from a_ to b_ on the
 * border of a navigation region. The direction from a_ to b_ fixes which side is inward, so
 * swapping the ends would flip the normal and every test built on it. Wall tests combine the
 * flags, the height value and the neighbour, while height and indoor state come from the region.
 * Corner tests take a second cell and compare the two directions. Obstacle cells replace the
 * region queries, because they can cross several regions.
 */
#include "ai/nav/nav_cell.h"

#include <cmath>

#include "ai/ai_services.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "core/math/angles.h"
#include "core/math/segment_tests.h"
#include "core/math/vector3_arith.h"
#include "core/math/vector_ops.h"

namespace {

// Raised by both constructors, obstacle cells included, and never lowered, so it counts
// constructions and not living cells.
uint32_t g_constructed_cells = 0;

// The tolerance the cells pass to the region containment queries.
// Angles of the corner test: pi - 0.05, pi + 0.01 and pi - 0.01.
constexpr float kNearlyStraightBack = 3.0915928f;
constexpr float kJustPastStraight = 3.1515927f;
constexpr float kJustBeforeStraight = 3.1315928f;

}  // namespace

CNavCell::CNavCell() { ++g_constructed_cells; }

CNavCell::CNavCell(uint8_t index, CNavRegion* region, uint16_t flags, float heightValue)
    : region_(region), index_(index), flags_(flags), height_value_(heightValue) {
  ++g_constructed_cells;
}

uint32_t CNavCell::ConstructedCount() { return g_constructed_cells; }

// Sets a cell up anew and drops its group and cover segment, which belonged to the old use. The
// end points and the neighbour are left as they are.
void CNavCell::SetFields(uint8_t index, CNavRegion* region, uint16_t flags, float heightValue) {
  index_ = index;
  region_ = region;
  flags_ = flags;
  height_value_ = heightValue;
  group_id_ = 0;
  cover_segment_ = nullptr;
}

float CNavCell::GetHeight() const { return region_ != nullptr ? region_->GetHeight() : 0.0f; }

bool CNavCell::IsIndoor() const { return region_ != nullptr && region_->IsIndoor(); }

CNavRegion* CNavCell::GetRegion(const Vector4* /*point*/) const { return region_; }

bool CNavCell::IsInRegion(const CNavRegion* region) const { return region_ == region; }

// A cell without a neighbour is a wall whatever its flags say. With a neighbour it is one only if
// some flag is set and none of the passage bits is.
bool CNavCell::IsWallCell() const {
  if (neighbour_ == nullptr) return true;
  return flags_ != 0 && (flags_ & nav_cell_flag::kPassageMask) == 0;
}

bool CNavCell::IsLowWall() const {
  if ((flags_ & nav_cell_flag::kLowWall) == 0) return false;
  // Taken together the two ranges accept every height value below 9.9: 0.5 passes by the first, 5
  // by the second.
  return height_value_ < 1.1f || (height_value_ > 1.0f && height_value_ < 9.9f);
}

void CNavCell::Direction(Vector4* out) const {
  const Vector4 d{b_.x - a_.x, b_.y - a_.y, b_.z - a_.z, 1.0f};
  Vec3Normalize(out, &d);
}

// Turns the direction a quarter on the ground: a cell from (0, 0, 0) to (2, 0, 0) gives (0, 0, 1).
// The slope is dropped without normalizing again, so a sloping cell's normal is shorter than 1.
void CNavCell::InwardNormal(Vector4* out) const {
  Vector4 u;
  Direction(&u);
  *out = Vector4{-u.z, 0.0f, u.x, 1.0f};
}

void CNavCell::ClosestPoint(const Vector4* point, Vector4* out) const {
  // The point is first brought to the region's height, so its own y has no influence on the
  // answer.
  const Vector4 p{point->x, GetHeight(), point->z, 1.0f};
  const Vector4 a = vec3::Point(a_), b = vec3::Point(b_);
  ClosestPointOnSegment(out, &a, &p, &b);
}

float CNavCell::DistanceToPoint(const Vector4* point, const CNavCell* cell, Vector4* closest) {
  Vector4 q;
  cell->ClosestPoint(point, &q);
  if (closest != nullptr) *closest = q;
  const float dx = q.x - point->x;
  const float dz = q.z - point->z;
  return std::sqrt(dx * dx + dz * dz);
}

// Compares full distances, height included; on a tie b_ is taken. Each output may be null. The end
// point returned points into this cell and must not outlive it.
void CNavCell::NearestEndPoint(const Vector4* point, float* distance, const Vector3** endPoint,
                               int* end) const {
  const Vector4 a = vec3::Point(a_), b = vec3::Point(b_);
  const float to_a = Vec3Distance(point, &a);
  const float to_b = Vec3Distance(point, &b);
  const bool take_a = to_b > to_a;
  if (distance != nullptr) *distance = take_a ? to_a : to_b;
  if (endPoint != nullptr) *endPoint = take_a ? &a_ : &b_;
  if (end != nullptr) *end = take_a ? 0 : 1;
}

// The next cell is taken backwards, so two cells in one straight line give pi. Without `forward`
// the same corner is measured from the other side, as a full turn minus the angle.
float CNavCell::AngleBetween(const CNavCell* next, bool forward) const {
  const Vector4 mine{b_.x - a_.x, 0.0f, b_.z - a_.z, 1.0f};
  const Vector4 back{next->a_.x - next->b_.x, 0.0f, next->a_.z - next->b_.z, 1.0f};
  const float a = VectorHeading(&mine, &back);
  return forward ? a : kTwoPi - a;
}

// The order of the tests matters. A strong end flag decides at once except on a low wall, then a
// weak flag or a marked or obstacle cell rules a break out, and only then does the angle count.
bool CNavCell::IsCornerBreak(const CNavCell* next, bool atA) const {
  using namespace nav_cell_flag;
  const uint16_t strong = atA ? kEndA : kEndB;
  const uint16_t weak = atA ? kEndAWeak : kEndBWeak;
  if ((flags_ & strong) != 0 && ((flags_ & kLowWall) == 0 || height_value_ >= 9.9f)) return true;
  if ((flags_ & weak) != 0) return false;
  if (IsObstacleCell() || (flags_ & kMark8) != 0) return false;
  const float a = AngleBetween(next, atA);
  if (a > kNearlyStraightBack && (next->flags_ & kMark8) != 0) return true;
  const float collinear = CAITuning::Get().Float(kAITuningCellmapCollinearWallThreshold);
  // An angle past straight but not above the tuned threshold falls through to the next test, where
  // a break needs exactly one of the two cells to be a low wall.
  if (a > kJustPastStraight && a > collinear) return !IsLowWall();
  if (a > kJustBeforeStraight) return IsLowWall() != next->IsLowWall();
  return false;
}

void CNavCell::CornerPoint(const CNavCell* next, bool atB, float distance, Vector4* out) const {
  Vector4 u1, u2;
  Direction(&u1);
  next->Direction(&u2);
  // Cells with the same direction would give parallel moved segments with no single closest point,
  // so an end of `next` is simply moved inward.
  if (std::fabs(u1.x - u2.x) <= 0.01f && std::fabs(u1.y - u2.y) <= 0.01f && std::fabs(u1.z - u2.z) <= 0.01f) {
    Vector4 n;
    next->InwardNormal(&n);
    const Vector3& end = atB ? next->b_ : next->a_;
    *out = Vector4{end.x + n.x * distance, end.y + n.y * distance, end.z + n.z * distance, 1.0f};
    return;
  }
  // Each segment moved inward by the distance and lengthened by it at both
  // ends; the answer is where the moved segments come closest.
  auto moved = [distance](const CNavCell* cell, const Vector4& u, Vector4* from, Vector4* to) {
    Vector4 n;
    cell->InwardNormal(&n);
    const float ox = n.x * distance, oy = n.y * distance, oz = n.z * distance;
    const float ux = u.x * distance, uy = u.y * distance, uz = u.z * distance;
    *from = Vector4{cell->a_.x - ux + ox, cell->a_.y - uy + oy, cell->a_.z - uz + oz, 1.0f};
    *to = Vector4{cell->b_.x + ux + ox, cell->b_.y + uy + oy, cell->b_.z + uz + oz, 1.0f};
  };
  // Cells from (0, 0, 0) to (4, 0, 0) and on to (4, 0, 4) with distance 1 meet at (3, 0, 1). If
  // the second turns to (4, 0, -4) instead, the answer is (5, 0, 1), which the first segment
  // reaches only because it was lengthened.
  Vector4 p0, p1, q0, q1, on_next;
  moved(this, u1, &p0, &p1);
  moved(next, u2, &q0, &q1);
  SegmentClosestPoints(&p0, &p1, &q0, &q1, &on_next, out);
}

// Turns a direction along the cell, keeping its own y, when its heading to the cell exceeds pi;
// otherwise it is left unchanged and the result is false. The cell's direction is reversed if that
// lies closer, and also when the two are at right angles.
bool CNavCell::AlignDirection(Vector4* direction) const {
  Vector4 u;
  Direction(&u);
  if (VectorHeading(direction, &u) <= kPi) return false;
  const float dot = direction->x * u.x + direction->y * u.y + direction->z * u.z;
  const float sign = dot <= 0.0f ? -1.0f : 1.0f;
  Vector4 turned{u.x * sign, direction->y, u.z * sign, direction->w};
  Vec3Normalize(direction, &turned);
  return true;
}

// True while the point lies before the cell's middle, seen from a_ to b_. For a cell from x = 0 to
// x = 4 a point at x = 1 gives true, one at x = 3 or exactly level with the middle false.
bool CNavCell::IsAheadOf(const Vector4* point) const {
  Vector4 middle;
  GetMidpoint(&middle);
  const Vector4 to_middle{middle.x - point->x, 0.0f, middle.z - point->z, 1.0f};
  const Vector4 along{b_.x - a_.x, 0.0f, b_.z - a_.z, 1.0f};
  Vector4 d, u;
  Vec3Normalize(&d, &to_middle);
  Vec3Normalize(&u, &along);
  return d.x * u.x + d.z * u.z > 0.0f;
}

// The plane has no ends, so a crossing beyond a_ or b_ counts as well.
bool CNavCell::IntersectSegment(const Vector4* start, const Vector4* end, Vector4* out) const {
  // The plane through A, B and A raised by 2.0.
  const Vector4 a = vec3::Point(a_), b = vec3::Point(b_);
  const Vector4 raised{a_.x, a_.y + 2.0f, a_.z, 1.0f};
  Plane plane;
  PlaneFromPoints(&plane, &a, &b, &raised);
  const float s = plane.x * start->x + plane.y * start->y + plane.z * start->z + plane.w;
  const float e = plane.x * end->x + plane.y * end->y + plane.z * end->z + plane.w;
  const float denominator = s - e;
  if (std::fabs(denominator) <= 0.001f) return false;
  // Values of opposite sign mean a crossing: s = 2 and e = -2 give 0.5, while s = 2 and e = 1 give
  // 2 and are refused. Nearly parallel segments were turned away above, before the division.
  const float t = s / denominator;
  if (!(t >= 0.0f && t <= 1.0f)) return false;
  if (out != nullptr) {
    *out = Vector4{start->x + (end->x - start->x) * t, start->y + (end->y - start->y) * t,
                   start->z + (end->z - start->z) * t, 1.0f};
  }
  return true;
}

bool CNavCell::IsNearSegment(const Vector4* start, const Vector4* end, float radius) const {
  const Vector4 a = vec3::Point(a_), b = vec3::Point(b_);
  Vector4 on_segment, on_cell;
  SegmentClosestPoints(&a, &b, start, end, &on_segment, &on_cell);
  return Vec3Distance(&on_segment, &on_cell) < radius;
}

void CNavCell::GetMidpoint(Vector4* out) const {
  *out = Vector4{(a_.x + b_.x) * 0.5f, (a_.y + b_.y) * 0.5f, (a_.z + b_.z) * 0.5f, 1.0f};
}

// The cosine between the ground direction to the middle and the inward normal. It is negative for
// a point on the inward side, -1 straight in front of the middle, and positive from behind.
float CNavCell::FacingValue(const Vector4* point) const {
  Vector4 middle, n, d;
  GetMidpoint(&middle);
  const Vector4 to_middle{middle.x - point->x, 0.0f, middle.z - point->z, 1.0f};
  Vec3Normalize(&d, &to_middle);
  InwardNormal(&n);
  return d.x * n.x + d.z * n.z;
}

bool CNavCell::IsBlocking(bool anyWall) const {
  if (IsPassablePortal()) return false;
  if (anyWall) return true;
  if (!IsWallCell()) return false;
  // A wall without a neighbour may still carry passage bits; it then blocks only if it is closed
  // to graphs.
  const bool closed =
      (flags_ & nav_cell_flag::kClosedToGraphs) != 0 || (flags_ & nav_cell_flag::kPassageMask) == 0;
  return closed && (flags_ & nav_cell_flag::kMark8) == 0;
}

bool CNavCell::EntersMark8(const CNavCell* other) const {
  return (flags_ & nav_cell_flag::kMark8) == 0 && (other->flags_ & nav_cell_flag::kMark8) != 0;
}

// The closest point must differ from both ends by more than 0.01 on some axis, so the point lies
// beside the cell and not past an end, and within 2.0 on the ground.
bool CNavCell::IsBesideInterior(const Vector4* point) const {
  Vector4 q;
  ClosestPoint(point, &q);
  auto off = [&q](const Vector3& end) {
    return std::fabs(q.x - end.x) > 0.01f || std::fabs(q.y - end.y) > 0.01f || std::fabs(q.z - end.z) > 0.01f;
  };
  if (!off(a_) || !off(b_)) return false;
  const float dx = q.x - point->x, dz = q.z - point->z;
  return std::sqrt(dx * dx + dz * dz) < 2.0f;
}

CNavObstacleCell::CNavObstacleCell(uint8_t index, CNavCellRegion* region, uint16_t flags, float heightValue)
    : CNavCell(index, region, flags, heightValue) {}

// One indoor region among those crossed is enough; the cell's own region is asked last.
bool CNavObstacleCell::IsIndoor() const {
  for (const CNavRegion* region : crossed_) {
    if (region != nullptr && region->IsIndoor()) return true;
  }
  return CNavCell::IsIndoor();
}

// Without a point the answer is the owning region. Otherwise the first attached region containing
// the point wins, and the search of the whole world is the fallback.
CNavRegion* CNavObstacleCell::GetRegion(const Vector4* point) const {
  CNavRegion* owner = Region();
  if (point == nullptr) return owner;
  if (owner != nullptr && owner->IsObstacleRegion()) {
    for (CNavRegion* region : static_cast<const CNavCellRegion*>(owner)->AttachedRegions()) {
      if (region != nullptr && region->ContainsPoint(point, true, nullptr, 0, kNavRegionTolerance))
        return region;
    }
  }
  return CNavWorld::FindRegionAtPoint(CNavWorld::Get(), point, nullptr, kNavRegionTolerance);
}

// Only the crossed regions count here; unlike in the base class, the owning region is not
// compared.
bool CNavObstacleCell::IsInRegion(const CNavRegion* region) const {
  for (const CNavRegion* linked : crossed_) {
    if (linked == region) return true;
  }
  return false;
}
