// The preview of a thrown projectile's flight: ballistic steps under gravity
// from the thrower's hand, each checked against the level's collision, ending
// at the first surface hit or when the grenade's lifetime runs out.
#include "world/projectile_preview.h"

#include <cmath>

#include "characters/soldier.h"
#include "core/debug/stand_in.h"
#include "core/math/vector3_arith.h"
#include "physics/physics_manager.h"
#include "physics/physics_queries.h"
#include "world/core.h"
#include "world/projectile.h"

namespace {
constexpr float kPreviewGravity = -9.82f;
constexpr float kLifetime = 5.0f;
constexpr uint32_t kProjectileMask = 14;

}  // namespace

int32_t SimulateThrow(const Matrix44& frame, const CCore* thrower, int32_t kind,
                                          int32_t release_side, const Vector3& velocity, float step,
                                          int32_t capacity, Vector3* points, bool preview, bool forced_release,
                                          uint8_t* standard_release) {
  if (kind == 0 || capacity < 2 || points == nullptr) return 0;
  // The flight takes no bounces: the projectile's own step does not run.
  NoteStandIn("CProjectileManager::SimulateThrow");
  (void)preview;
  if (standard_release != nullptr) *standard_release = 1;
  bool overhand = true;
  CHuman* hand_holder = thrower != nullptr ? thrower->GetHuman() : nullptr;
  const Vector3 offset =
      CProjectile::GetReleasePoint(kind, release_side, velocity, forced_release, hand_holder, &overhand);
  if (!overhand && standard_release != nullptr) *standard_release = 0;
  const float* m = frame.m;
  Vector3 position{m[12] + offset.x * m[0] + offset.y * m[4] + offset.z * m[8],
                   m[13] + offset.x * m[1] + offset.y * m[5] + offset.z * m[9],
                   m[14] + offset.x * m[2] + offset.y * m[6] + offset.z * m[10]};
  Vector3 v = velocity;
  if (!vec3::IsFinite(position) || !vec3::IsFinite(v) || !(step > 0.0f)) {
    points[0] = vec3::IsFinite(position) ? position : Vector3{m[12], m[13], m[14]};
    points[1] = Vector3{0.0f, 0.0f, 0.0f};
    return 1;
  }
  int32_t count = 0;
  points[count++] = position;
  float age = 0.0f;
  while (count < capacity - 1 && age < kLifetime) {
    const Vector3 next{position.x + v.x * step, position.y + v.y * step + 0.5f * kPreviewGravity * step * step,
                       position.z + v.z * step};
    v.y += kPreviewGravity * step;
    age += step;
    const Vector4 from{position.x, position.y, position.z, 1.0f};
    const Vector4 to{next.x, next.y, next.z, 1.0f};
    RayHit hit;
    hit.request = 0x3;
    if (CPhysicsManager::Get().CastRay(&from, &to, &hit, kProjectileMask, 0) && vec3::IsFinite(hit.point)) {
      // The resting point replaces the last one when it lies within 0.1.
      position = hit.point;
      v = Vector3{0.0f, 0.0f, 0.0f};
      const Vector3 last = points[count - 1];
      const float dx = position.x - last.x, dy = position.y - last.y, dz = position.z - last.z;
      if (count >= 2 && dx * dx + dy * dy + dz * dz < 0.01f) {
        points[count - 1] = position;
      } else {
        points[count++] = position;
      }
      break;
    }
    position = next;
    points[count++] = position;
  }
  points[count] = v;
  return count;
}
