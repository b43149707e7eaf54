/*
 * Answers geometric questions about navigation walls for soldiers who peek or fire round a corner.
 * A wall is a segment from A to B, and its direction and side vector feed both the peek ray and
 * the corner-fire position. Corner searches go through the nearest-wall lookup and accept a result
 * only when its point class is the usable one. The corner-fire origin first picks an end, then
 * checks the facing and the navigation before it works out a position.
 */
#include "ai/actions/segment_probe.h"

#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/ray_probe.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell.h"
#include "core/math/segment_tests.h"
#include "core/math/vector3_arith.h"
#include "ai/nav/nav_world.h"
#include "physics/physics_manager.h"

namespace {

constexpr float kPeekHeight = 1.4f;
constexpr float kPeekReach = 1.7f;
constexpr float kProbeAcross = 0.2f;
constexpr float kProbeAhead = 1.0f;
constexpr float kProbeRegionSearch = 2.0f;
// The nearest-point class of a usable edge point.
constexpr int kUsableEdgePoint = 1;
// How near a wall's end a soldier stands to fire round it.
constexpr float kCornerFireStandReach = 0.8f;

// The nearest wall point of the region at the point, when it is a usable
// edge point.
bool UsableEdgeAt(const Vector3& at, AICornerEdge& out) {
  int code = 0;
  return AINearestWallAt(at, out, code) && out.cell != nullptr && code == kUsableEdgePoint;
}

}  // namespace

// The output edge is written only on success. The code is reset to 0 only once a region is found,
// so callers set it beforehand.
bool AINearestWallAt(const Vector3& at, AICornerEdge& out, int& code) {
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr) return false;
  const Vector4 point{at.x, at.y, at.z, 1.0f};
  CNavRegion* region = CNavWorld::FindRegionAtPoint(world, &point, nullptr, kProbeRegionSearch);
  if (region == nullptr) return false;
  CNavCell* cell = nullptr;
  int end = 0;
  Vector4 nearest{};
  code = 0;
  if (!CNavWorld::FindNearestPoint(world, region, &point, nullptr, nullptr, nullptr, nullptr, &cell, &code, &end,
                                   &nearest))
    return false;
  out.cell = cell;
  out.at_end = end == 1;
  out.point = Vector3{nearest.x, nearest.y, nearest.z};
  return true;
}

Vector3 SegmentDirection(const CNavCell* cell) {
  const Vector3& a = cell->A();
  const Vector3& b = cell->B();
  return AIUnit(Vector3{b.x - a.x, b.y - a.y, b.z - a.z});
}

Vector3 SegmentSideDirection(const CNavCell* cell) {
  const Vector3 d = SegmentDirection(cell);
  // A wall running along (1, 0, 0) gets the side (0, 0, 1); swapping A and B would turn the side
  // round.
  return AIHorizontalUnit(Vector3{-d.z, 0.0f, d.x});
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
  // The probe clears the flag only for an obstacle closer than 2.0 at both heights, so a surface
  // 5.0 away still counts as open although the point then lies just off it.
  CastRayAlongDirection(origin, ray, length, out, &clear, false, false);
  return clear;
}

bool AIFindCornerEdge(const Vector3& stand, const Vector3& direction, AICornerEdge& out) {
  if (UsableEdgeAt(stand, out)) return true;
  // The quarter turn keeps the length of the direction, so the step is 0.2 only for a horizontal
  // unit vector. Direction (1, 0, 0) gives (0, 0, 0.2).
  const Vector3 across{-direction.z * kProbeAcross, 0.0f, direction.x * kProbeAcross};
  const Vector3 ahead = AIHorizontalUnit(direction);
  const Vector3 probes[3] = {
      Vector3{stand.x + across.x, stand.y, stand.z + across.z},
      Vector3{stand.x - across.x, stand.y, stand.z - across.z},
      Vector3{stand.x + kProbeAhead * ahead.x, stand.y, stand.z + kProbeAhead * ahead.z},
  };
  for (const Vector3& probe : probes) {
    // The first usable probe wins, which makes the order a preference. A rejected probe can still
    // have written its wall into the output, so go by the return value.
    if (UsableEdgeAt(probe, out)) return true;
  }
  return false;
}

float AIDistanceToSegment(const Vector3& point, const Vector3& a, const Vector3& b) {
  const Vector4 p{point.x, point.y, point.z, 1.0f};
  const Vector4 from{a.x, a.y, a.z, 1.0f};
  const Vector4 to{b.x, b.y, b.z, 1.0f};
  Vector4 closest;
  ClosestPointOnSegment(&closest, &from, &p, &to);
  return Vec3Distance(&closest, &p);
}

bool AIGroundBelow(const Vector3& point, Vector3& out) {
  // Starting above the point lets one that lies on the ground or slightly under it still meet the
  // surface. For a height of 10 the ray runs from 10.5 to -9.5.
  const Vector4 from{point.x, point.y + 0.5f, point.z, 1.0f};
  const Vector4 to{point.x, point.y + 0.5f - 20.0f, point.z, 1.0f};
  RayHit hit;
  hit.request = 0x3;
  if (!CPhysicsManager::Get().CastRay(&from, &to, &hit, kRayLayerSight, 0)) return false;
  out = hit.point;
  return true;
}

int AICornerFireEnd(const CNavCell* cell, const Vector3& from) {
  if (cell == nullptr) return -1;
  // B is tested first and wins on a wall so short that both ends are near. Height is ignored here
  // but counts for A: standing 1.0 straight above A gives -1.
  if (std::fabs(from.x - cell->B().x) <= kCornerFireStandReach && std::fabs(from.z - cell->B().z) <= kCornerFireStandReach) return 1;
  return vec3::Length(vec3::Sub(from, cell->A())) > kCornerFireStandReach ? -1 : 0;
}

Vector3 GetCornerFirePosition(const CNavCell* cell, bool at_end) {
  const CAITuning& tuning = CAITuning::Get();
  const Vector3 corner = at_end ? cell->B() : cell->A();
  Vector3 past = vec3::Unit(vec3::Sub(cell->B(), cell->A()));
  if (!at_end) past = vec3::Scale(past, -1.0f);
  const Vector3 out = vec3::Scale(SegmentSideDirection(cell), tuning.Float(kAITuningFormationEdgeSelectionSnapDistance));
  // With a snap distance of 0.5 and a spacing of 1.0, a wall from (0, 0, 0) to (4, 0, 0) gives
  // (4.5, 0, 0.5) at its end and (-0.5, 0, 0.5) at its start.
  return vec3::Add(vec3::Add(corner, out), vec3::Scale(past, tuning.Float(kAITuningFormationLineFormationSpacing) * 0.5f));
}

bool AICornerFireOrigin(const CNavCell* cell, const Vector3& from, const Vector3& target, Vector3& origin) {
  const int end = AICornerFireEnd(cell, from);
  if (end < 0) return false;
  const Vector3 toward = vec3::Unit(vec3::Sub(target, from));
  if (vec3::Dot(SegmentSideDirection(cell), toward) > CAITuning::Get().Float(kAITuningCornerFireThreshDot))
    return false;
  const Vector4 at{from.x, from.y, from.z, 1.0f};
  int code = 0;
  CNavWorld::FindNearestPoint(CNavWorld::Get(), nullptr, &at, nullptr, nullptr, nullptr, nullptr, nullptr, &code,
                              nullptr, nullptr);
  // The class starts at 0, so a search that leaves it unset is refused too. The origin is written
  // only after this last check.
  if (code != kUsableEdgePoint) return false;
  origin = GetCornerFirePosition(cell, end == 1);
  return true;
}
