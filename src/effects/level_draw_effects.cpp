#include "effects/level_draw_effects.h"

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "effects/effects_services.h"
#include "world/lod_object.h"

// The level-of-detail objects' distance fade (with 1) or the clearing of
// their culled flag (with 0).
void UpdateLODObjects(int update) { CLODObject::UpdateAll(update != 0); }
// Timed scene objects and bloom are not
// built yet: each draw or update below only says so.
void DrawDecals() {
  TraceCall("DrawDecals");
  CDecalManager::Get().Render();
}
void AgeTimedSceneObjects(float) { NoteStandIn("AgeTimedSceneObjects"); }

void CScreenBloom::Apply() {
  TraceCall("CScreenBloom::Apply");
  NoteStandIn("CScreenBloom::Apply");
}
