#include "ai/actions/segment_probe.h"

#include <cmath>

#include "ai/actions/ray_probe.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "physics/physics_manager.h"

namespace {

constexpr float kPeekHeight = 1.4f;
constexpr float kPeekReach = 1.7f;
constexpr float kProbeAcross = 0.2f;
constexpr float kProbeAhead = 1.0f;
constexpr float kRegionSearch = 2.0f;
// The nearest-point class of a usable edge point.
constexpr int kUsableEdgePoint = 1;

Vector3 HorizontalUnit(const Vector3& v) {
  const float xx = v.x * v.x;
  const float zz = v.z * v.z;
  const float length = std::sqrt(xx + zz);
  if (length == 0.0f) return Vector3{0.0f, 0.0f, 0.0f};
  return Vector3{v.x / length, 0.0f, v.z / length};
}

// The nearest wall point of the region at the point, when it is a usable
// edge point.
bool UsableEdgeAt(const Vector3& at, AICornerEdge& out) {
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr) return false;
  const Vector4 point{at.x, at.y, at.z, 1.0f};
  CNavRegion* region = CNavWorld::FindRegionAtPoint(world, &point, nullptr, kRegionSearch);
  if (region == nullptr) return false;
  CNavCell* cell = nullptr;
  int code = 0;
  int end = 0;
  Vector4 nearest{};
  if (!CNavWorld::FindNearestPoint(world, region, &point, nullptr, nullptr, nullptr, nullptr, &cell, &code, &end,
                                   &nearest) ||
      cell == nullptr || code != kUsableEdgePoint) {
    return false;
  }
  out.cell = cell;
  out.at_end = end == 1;
  out.point = Vector3{nearest.x, nearest.y, nearest.z};
  return true;
}

}  // namespace

Vector3 SegmentDirection(const CNavCell* cell) {
  const Vector3& a = cell->A();
  const Vector3& b = cell->B();
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float dz = b.z - a.z;
  const float xx = dx * dx;
  const float yy = dy * dy;
  const float zz = dz * dz;
  const float length = std::sqrt(xx + yy + zz);
  if (length == 0.0f) return Vector3{0.0f, 0.0f, 0.0f};
  return Vector3{dx / length, dy / length, dz / length};
}

Vector3 SegmentSideDirection(const CNavCell* cell) {
  const Vector3 d = SegmentDirection(cell);
  return HorizontalUnit(Vector3{-d.z, 0.0f, d.x});
}

bool AIProbeSegmentEndPoint(bool at_end, const CNavCell* cell, Vector3& out, float length) {
  const Vector3& end = at_end ? cell->B() : cell->A();
  Vector3 d = SegmentDirection(cell);
  if (!at_end) d = Vector3{-d.x, -d.y, -d.z};
  const Vector3 origin{end.x + kPeekReach * d.x, end.y + kPeekHeight + kPeekReach * d.y,
                       end.z + kPeekReach * d.z};
  const Vector3 side = SegmentSideDirection(cell);
  const Vector3 ray{-side.x, -side.y, -side.z};
  bool clear = true;
  CastRayAlongDirection(origin, ray, length, out, &clear, false, false);
  return clear;
}

bool AIFindCornerEdge(const Vector3& stand, const Vector3& direction, AICornerEdge& out) {
  if (UsableEdgeAt(stand, out)) return true;
  const Vector3 across{-direction.z * kProbeAcross, 0.0f, direction.x * kProbeAcross};
  const Vector3 ahead = HorizontalUnit(direction);
  const Vector3 probes[3] = {
      Vector3{stand.x + across.x, stand.y, stand.z + across.z},
      Vector3{stand.x - across.x, stand.y, stand.z - across.z},
      Vector3{stand.x + kProbeAhead * ahead.x, stand.y, stand.z + kProbeAhead * ahead.z},
  };
  for (const Vector3& probe : probes) {
    if (UsableEdgeAt(probe, out)) return true;
  }
  return false;
}

float AIDistanceToSegment(const Vector3& point, const Vector3& a, const Vector3& b) {
  const Vector3 ab{b.x - a.x, b.y - a.y, b.z - a.z};
  const Vector3 ap{point.x - a.x, point.y - a.y, point.z - a.z};
  const float abx = ab.x * ab.x;
  const float aby = ab.y * ab.y;
  const float abz = ab.z * ab.z;
  const float length2 = abx + aby + abz;
  float t = 0.0f;
  if (length2 > 0.0f) {
    const float px = ap.x * ab.x;
    const float py = ap.y * ab.y;
    const float pz = ap.z * ab.z;
    t = (px + py + pz) / length2;
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
  }
  const Vector3 c{a.x + t * ab.x, a.y + t * ab.y, a.z + t * ab.z};
  const float dx = point.x - c.x;
  const float dy = point.y - c.y;
  const float dz = point.z - c.z;
  const float xx = dx * dx;
  const float yy = dy * dy;
  const float zz = dz * dz;
  return std::sqrt(xx + yy + zz);
}

bool AIGroundBelow(const Vector3& point, Vector3& out) {
  const Vector4 from{point.x, point.y + 0.5f, point.z, 1.0f};
  const Vector4 to{point.x, point.y + 0.5f - 20.0f, point.z, 1.0f};
  RayHit hit;
  hit.request = 0x3;
  if (!CPhysicsManager::Get().CastRay(&from, &to, &hit, kRayLayerSight, 0)) return false;
  out = hit.point;
  return true;
}
