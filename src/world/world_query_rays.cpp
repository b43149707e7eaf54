// The world's ray queries: the physics world's ray cast under a fixed
// filter, and the lines of sight that may also count replicated smoke as
// blocking.
#include "core/math/vector3_arith.h"
#include "effects/particles/particle_effect_manager.h"
#include "physics/collision_layers.h"
#include "physics/physics_manager.h"
#include "world/render_services.h"

namespace {

constexpr uint32_t kRequestPoint = 0x1;
constexpr uint32_t kRequestNormal = 0x2;
constexpr uint32_t kRequestFraction = 0x4;

// A segment with an end that is no finite number (from a damaged packet or
// a runaway calculation) meets nothing: neither the physics world nor the
// smoke is asked about it.
bool SegmentFinite(const Vector3& from, const Vector3& to) { return vec3::IsFinite(from) && vec3::IsFinite(to); }

bool Cast(const Vector3& from, const Vector3& to, RayHit* hit, uint32_t filter) {
  const Vector4 a{from.x, from.y, from.z, 1.0f};
  const Vector4 b{to.x, to.y, to.z, 1.0f};
  return CPhysicsManager::Get().CastRay(&a, &b, hit, filter, 0);
}

bool SightQuery(const Vector3& from, const Vector3& to, bool smoke, uint32_t filter, Vector3* point,
                Vector3* normal) {
  if (!SegmentFinite(from, to)) return false;
  RayHit hit;
  hit.request = kRequestPoint | (normal != nullptr ? kRequestNormal : 0u);
  const bool solid = Cast(from, to, &hit, filter);
  if (solid) {
    if (point != nullptr) *point = hit.point;
    if (normal != nullptr) *normal = hit.normal;
  }
  // Smoke beyond a solid hit is never asked about.
  if (smoke && CParticleEffectManager::Get().SegmentBlocked(from, solid ? hit.point : to, point, nullptr))
    return true;
  return solid;
}

}  // namespace

bool CWorldQuery::RayCast(const Vector3& from, const Vector3& to, Vector3* point, Vector3* normal,
                          float* fraction) {
  if (!SegmentFinite(from, to)) return false;
  RayHit hit;
  hit.request = (point != nullptr ? kRequestPoint : 0u) | (normal != nullptr ? kRequestNormal : 0u) |
                (fraction != nullptr ? kRequestFraction : 0u);
  if (!Cast(from, to, &hit, collision_layer::kSightRay)) return false;
  if (point != nullptr) *point = hit.point;
  if (normal != nullptr) *normal = hit.normal;
  if (fraction != nullptr) *fraction = hit.fraction;
  return true;
}

bool CWorldQuery::LineOfSight(const Vector3& from, const Vector3& to, bool smoke, bool group15, Vector3* point,
                              Vector3* normal) {
  const uint32_t filter = group15 ? collision_layer::kCameraRay : collision_layer::kSightRay;
  return SightQuery(from, to, smoke, filter, point, normal);
}

bool CWorldQuery::LineOfSightMask12(const Vector3& from, const Vector3& to, bool smoke, Vector3* point,
                                    Vector3* normal) {
  return SightQuery(from, to, smoke, collision_layer::kGroundProbe, point, normal);
}
