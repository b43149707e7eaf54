// Gore chunks are not built yet: a burst spawns the body-part effect and
// sets the record's timer, with no chunk prop.
#include "effects/impacts/gore.h"

#include "core/debug/stand_in.h"
#include "core/text/crc_string.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "render/level_render.h"
#include "render/scene_node.h"
#include "world/game_object.h"

uint32_t CGoreChunks::bursts = 0;

void CGoreChunks::Burst(GoreRecord& record, const Vector3& position) {
  NoteStandIn("CGoreChunks::Burst");
  if (CParticleEffect* effect =
          CParticleEffectManager::Get().SpawnEffectAt(CrcString(0, "bucket_of_bodyparts"), position))
    effect->SetForceScale(0.0f);
  record.seconds = kLifetime;
  ++bursts;
}

void ReleaseGoreProp(GoreRecord& record) {
  if (record.prop == nullptr) return;
  CLevelRender::Get().RemoveObject(record.prop);
  CGameObject::ReleaseBody(record.prop, true);
  record.prop->Release();
  record.prop = nullptr;
}

int32_t GibCorpsesNear(const Vector3&, float) {
  // Corpses are not kept yet: there is none to gib.
  NoteStandIn("CCorpse::IsHeld");
  return 0;
}
