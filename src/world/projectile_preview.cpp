// The projectile manager's throw preview: a ghost projectile of the kind,
// stepped by the projectile's own update from the thrower's hand until it
// hits, comes to rest or its fuse runs out. The ghost is never listed with
// the manager, detonates nothing, spawns no effect, plays no sound and draws
// from no generator, so a preview on one console changes no game state.
#include "world/projectile_preview.h"

#include "characters/human.h"
#include "core/math/vector3_arith.h"
#include "world/core.h"
#include "world/projectile.h"

int32_t SimulateThrow(const Matrix44& frame, const CCore* thrower, int32_t kind, int32_t release_side,
                      const Vector3& velocity, float step, int32_t capacity, Vector3* points, bool preview,
                      bool forced_release, uint8_t* standard_release) {
  if (kind == 0 || capacity <= 0 || points == nullptr) return 0;
  // A flight that cannot be stepped (a vector out of range, no time step)
  // has no path.
  if (!vec3::IsFinite(velocity) || !(step > 0.0f)) return 0;
  if (standard_release != nullptr) *standard_release = 1;
  bool overhand = true;
  CGameObject* holder = thrower != nullptr ? thrower->GetHuman() : nullptr;
  const int32_t count = CProjectile::PredictTrajectory(kind, frame, holder, release_side, velocity, step, capacity,
                                                       points, preview ? 1u : 0u, forced_release, &overhand);
  if (!overhand && standard_release != nullptr) *standard_release = 0;
  return count;
}
