/*
 * Turns a start, a direction and a length into one reachable point by asking the physics world in
 * stages. A first ray looks along the direction; only a close hit brings a second, raised ray that
 * tries to pass over a low obstacle. The hit kept is pushed off its surface along the normal, then
 * possibly lifted clear of the ground, while a ray that meets nothing returns its end as it is.
 */
#include "ai/actions/ray_probe.h"

#include "ai/actions/action_geometry.h"
#include "physics/physics_manager.h"

namespace {

constexpr float kNearDistance = 4.0f;
constexpr float kBlockedDistance = 2.0f;
constexpr float kRaise = 2.0f;
constexpr float kSurfaceOffset = 0.1f;
constexpr float kGroundDepth = -100.0f;
constexpr float kGroundClearance = 1.0f;
// Point, normal and object of the hit.
constexpr uint32_t kHitRequest = 0x13;

bool Cast(const Vector3& from, const Vector3& to, uint32_t layer, RayHit& hit) {
  const Vector4 a{from.x, from.y, from.z, 1.0f};
  const Vector4 b{to.x, to.y, to.z, 1.0f};
  hit = RayHit{};
  hit.request = kHitRequest;
  return CPhysicsManager::Get().CastRay(&a, &b, &hit, layer, 0);
}

}  // namespace

Vector3& CastRayAlongDirection(const Vector3& start, const Vector3& direction, float length, Vector3& out,
                               bool* clear, bool keep_vertical, bool layer14) {
  Vector3 d = direction;
  if (!keep_vertical) {
    // Only y is clamped and the vector is not scaled back to unit length: (0.6, -0.8, 0) over 100
    // becomes a level ray of 60.
    if (d.y < 0.0f) d.y = 0.0f;
    if (d.y > 1.0f) d.y = 1.0f;
  }
  const Vector3 v{d.x * length, d.y * length, d.z * length};
  const Vector3 end{start.x + v.x, start.y + v.y, start.z + v.z};
  if (clear != nullptr) *clear = true;
  // A ray from the start to the start would hit nothing anyway; the physics
  // world is not asked.
  if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) {
    out = start;
    return out;
  }

  RayHit first;
  if (!Cast(start, end, layer14 ? kProbeLayerAlternate : kRayLayerSight, first)) {
    out = end;
    return out;
  }
  Vector3 p = first.point;
  Vector3 w = first.normal;
  bool blocked = false;
  if (AIHorizontalDistance(start, first.point) < kNearDistance) {
    const Vector3 high_start{start.x, start.y + kRaise, start.z};
    const Vector3 high_end{end.x, end.y + kRaise, end.z};
    RayHit second;
    // Whatever layer the first ray used, this one tests the sight layer.
    if (!Cast(high_start, high_end, kRayLayerSight, second)) {
      out = high_end;
      return out;
    }
    if (AIHorizontalDistance(start, second.point) < kBlockedDistance) {
      blocked = true;
      // The doubled normal makes the common 0.1 push below come to 0.2.
      p = Vector3{first.point.x, start.y, first.point.z};
      w = Vector3{2.0f * first.normal.x, 2.0f * first.normal.y, 2.0f * first.normal.z};
      if (clear != nullptr) *clear = false;
    } else {
      p = second.point;
      w = second.normal;
    }
  }
  Vector3 r{p.x + kSurfaceOffset * w.x, p.y + kSurfaceOffset * w.y, p.z + kSurfaceOffset * w.z};
  if (!keep_vertical && !blocked) {
    RayHit ground;
    if (Cast(r, Vector3{r.x, kGroundDepth, r.z}, kRayLayerSight, ground)) {
      const float h = ground.point.y;
      // With ground at 5.0, a point at 5.4 rises to 6.0.
      if (r.y - h < kGroundClearance) r.y = h + kGroundClearance;
    }
  }
  out = r;
  return out;
}
