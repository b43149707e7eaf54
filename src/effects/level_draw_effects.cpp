#include "effects/level_draw_effects.h"

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "effects/effects_services.h"
#include "effects/impacts/corpse.h"
#include "world/lod_object.h"

// The level-of-detail objects' distance fade (with 1) or the clearing of
// their culled flag (with 0).
void UpdateLODObjects(int update) { CLODObject::UpdateAll(update != 0); }
void DrawDecals() {
  TraceCall("DrawDecals");
  CDecalManager::Get().Render();
}
// The timed scene objects are the corpses.
void AgeTimedSceneObjects(float step_seconds) { CCorpse::UpdateAll(step_seconds); }
