#include "core/debug/stand_in.h"
#include "physics/physics_manager.h"
#include "world/render_services.h"

bool CWorldQuery::LineOfSightMask12(const Vector3&, const Vector3& to, Vector3* hit) {
  // Rays against the level come with the query tables over the level's
  // collision; until then nothing is in the way.
  NoteStandIn("CWorldQuery::LineOfSightMask12");
  if (hit != nullptr) *hit = to;
  return false;
}

bool CWorldQuery::LineOfSight(const Vector3& from, const Vector3& to) {
  const Vector4 a{from.x, from.y, from.z, 1.0f};
  const Vector4 b{to.x, to.y, to.z, 1.0f};
  RayHit hit;
  return !CPhysicsManager::Get().CastRay(&a, &b, &hit, kRayLayerSight, 0);
}
