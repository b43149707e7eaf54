// The firing code's impacts: shots, bullet impacts, ejected cases, blood
// hits and launch effects. Their particles and decals are not built yet: the
// impact manager counts each and keeps the last shot and impact it is given.
#include "core/debug/stand_in.h"
#include "effects/effects_services.h"

void CImpactManager::SpawnShot(const Vector3& muzzle, const Vector3& end, uint32_t muzzle_effect, bool tracer,
                               bool lit) {
  NoteStandIn("CImpactManager::SpawnShot");
  last_shot = Shot{muzzle, end, muzzle_effect, tracer, lit};
  ++shots;
}

void CImpactManager::SpawnImpact(const Vector3& from, const Vector3& point, int32_t material, float impulse,
                                 int32_t flag) {
  NoteStandIn("CImpactManager::SpawnImpact");
  last_impact = Impact{from, point, material, impulse, flag};
  ++impacts;
}

void CImpactManager::EjectShell(const Vector3&, const Matrix44&, const Matrix44&, float) {
  NoteStandIn("CImpactManager::EjectShell");
  ++shells;
}

void CImpactManager::SpawnDirectionalHit(const Vector3&, const Vector3&, const Vector3&) {
  NoteStandIn("CImpactManager::SpawnDirectionalHit");
  ++directional_hits;
}

void CImpactManager::SpawnEffectToward(uint32_t, const Vector3&, const Vector3&, int32_t) {
  NoteStandIn("CImpactManager::SpawnEffectToward");
  ++launch_effects;
}
