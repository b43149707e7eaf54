// A launcher's launch effect. Launch effects are not built yet: the impact
// manager counts each.
#include "core/debug/stand_in.h"
#include "effects/effects_services.h"

void CImpactManager::SpawnEffectToward(uint32_t, const Vector3&, const Vector3&, int32_t) {
  NoteStandIn("CImpactManager::SpawnEffectToward");
  ++launch_effects;
}
