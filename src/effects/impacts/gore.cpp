#include "effects/impacts/gore.h"

#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/impacts/corpse.h"
#include "effects/impacts/impact_manager.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "app/level/package_contents.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "physics/presentation_group.h"
#include "render/level_render.h"
#include "render/scene_node.h"
#include "world/game_object.h"

uint32_t CGoreChunks::bursts = 0;

namespace {

// Takes the bodies of the subtree out of the physics world, so that none
// stays behind when its object lets go of it.
void RemoveTreeBodiesFromWorld(VornBaseNode* node) {
  if (CGameObject* object = CGameObject::FromNode(node)) {
    CPhysicsBody* body = object->GetBody();
    if (body != nullptr && body->IsInWorld()) CPhysicsManager::Get().RemoveBodyFromWorld(body);
  }
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    RemoveTreeBodiesFromWorld(child);
}

// Takes every game object of the subtree that carries an object id out of
// the id scheme: the chunks are never saved or replicated.
void WithdrawTreeIds(VornBaseNode* node) {
  if (CGameObject* object = CGameObject::FromNode(node)) {
    if (CSerializable::GetIdWord(object) != CSerializable::kNoIdWord) CSerializable::UnlinkFromLiveList(object);
  }
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    WithdrawTreeIds(child);
}

}  // namespace

void CGoreChunks::Spawn(GoreRecord& record, const Vector3& position) {
  // 1. The prop the record holds leaves the world before it is replaced.
  ReleaseGoreProp(record);
  // 2-3. A copy made with ids off, so the gore option never moves the object
  // ids; the template itself stays where it is (with its ids), so a world
  // with gore saves the objects of one without.
  VornObject* instance = nullptr;
  {
    CSerializableIdsOff idsOff;
    instance = AttachNamedTemplate(nullptr, CrcString(0, kTemplate), true);
  }
  if (instance == nullptr) {
    LOG_DEBUG("effects", "gore chunks: no template \"%s\"", kTemplate);
    return;
  }
  WithdrawTreeIds(instance);
  // 4.
  Matrix44& local = instance->Local();
  local.m[12] = position.x;
  local.m[13] = position.y + 0.2f;
  local.m[14] = position.z;
  local.m[15] = 1.0f;
  // 5. The chunks scatter over a 2 m square about the point.
  CRandom& random = CGameRandom::Get().Generator(CGameRandom::kParticles);
  VornBaseNode* chunks = instance->FindChildByNameHash(CrcString(0, kTemplate));
  int32_t placed = 0;
  if (chunks != nullptr) {
    for (VornBaseNode* child = chunks->FirstChild(); child != nullptr; child = child->NextSibling()) {
      CGameObject* chunk = CGameObject::FromNode(child);
      if (chunk == nullptr) continue;
      chunk->SetHidden(false);
      const float x = 2.0f * random.NextFloat() - 1.0f;
      const float z = 2.0f * random.NextFloat() - 1.0f;
      Matrix44& at = chunk->Local();
      at.m[12] = x;
      at.m[13] = 0.0f;
      at.m[14] = z;
      at.m[15] = 1.0f;
      ++placed;
    }
  }
  // 6.
  instance->UpdateWorldMatrix(true);
  // 7. A collision group of the burst's own, from the groups of what is
  // only seen: the game's own group counter (saved with the world) is left
  // as it is, so a game with gore plays and saves as one without.
  CPhysicsManager& physics = CPhysicsManager::Get();
  const uint32_t group = TakePresentationGroup();
  physics.CreateBodiesForObject(instance, CrcString(0, kTemplate), static_cast<int32_t>(group));
  // 8. Layer 10 in that group; awake while the simulation runs.
  const uint32_t filter = (group << 16) + kChunkLayer;
  if (chunks != nullptr) {
    for (VornBaseNode* child = chunks->FirstChild(); child != nullptr; child = child->NextSibling()) {
      CGameObject* chunk = CGameObject::FromNode(child);
      CPhysicsBody* body = chunk != nullptr ? chunk->GetBody() : nullptr;
      if (body == nullptr) continue;
      body->SetFilterWord(filter);
      if (physics.IsOn() && !body->IsActive()) physics.AddActiveBody(body);
    }
  }
  // 9.
  instance->UpdateBounds(true, true);
  CLevelRender::Get().AddObject(instance, 6);
  // 10. The record keeps the reference the instance was made with.
  record.prop = instance;
  LOG_DEBUG("effects", "gore chunks at (%.2f, %.2f, %.2f): %d chunks, group %u", static_cast<double>(position.x),
            static_cast<double>(position.y), static_cast<double>(position.z), placed, group);
}

void CGoreChunks::Burst(GoreRecord& record, const Vector3& position) {
  if (CParticleEffect* effect =
          CParticleEffectManager::Get().SpawnEffectAt(CrcString(0, "bucket_of_bodyparts"), position))
    effect->SetForceScale(0.0f);
  Spawn(record, position);
  record.seconds = kLifetime;
  ++bursts;
}

void ReleaseGoreProp(GoreRecord& record) {
  if (record.prop == nullptr) return;
  CLevelRender::Get().RemoveObject(record.prop);
  RemoveTreeBodiesFromWorld(record.prop);
  CGameObject::ReleaseBody(record.prop, true);
  record.prop->Release();
  record.prop = nullptr;
}

int32_t GibCorpsesNear(const Vector3& position, float radius) {
  int32_t gibbed = 0;
  const float r2 = radius * radius;
  CList<CCorpse*>& corpses = CCorpse::List();
  for (auto* node = corpses.Head(); node != nullptr;) {
    CCorpse* corpse = node->value;
    node = node->next;
    const Vector3 d = vec3::Sub(corpse->position, position);
    if (vec3::Dot(d, d) > r2 || CCorpse::IsHeld(*corpse)) continue;
    CImpactManager::Get().SpawnBodyParts(corpse->position);
    CCorpse::Remove(corpse);
    ++gibbed;
  }
  return gibbed;
}
