// A lethal hit on a soldier: the wound level and hit location it gives, the
// soldier's change of health, and the blood at the hit.
#include <cmath>

#include "ai/ai_messages.h"
#include "ai/ai_soldier.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/time/game_random.h"
#include "effects/effects_services.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "rules/side_relations.h"
#include "world/firing.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {

// Bit 1 of the AI soldier's second flag word: lethal hits land.
constexpr uint32_t kTakesLethalHits = 0x2;
// Blood spawns as an impact with its sound when the flags carry this bit.
constexpr uint32_t kBloodImpact = 0x2;

// The bone of each hit location (0 to 8) in the character's bone table.
constexpr int32_t kHitLocationBones[9] = {10, 5, 8, 6, 9, 7, 3, 1, 4};

}  // namespace

Vector3 HitLocationPoint(const CAISoldier* victim, int32_t location, const Vector3& fallback) {
  const CHuman* character = victim != nullptr ? victim->Character() : nullptr;
  if (character != nullptr && location >= 0 && location < 9) {
    const int32_t bone = kHitLocationBones[location];
    if (bone < character->BoneCount()) {
      if (const VornObject* node = character->BoneNode(bone)) {
        return Vector3{node->world.m[12], node->world.m[13], node->world.m[14]};
      }
    }
  }
  // A character without that bone: its chest, a unit above its position.
  constexpr float kChestHeight = 1.0f;
  const CGameObject* unit = victim != nullptr ? victim->GetUnit() : nullptr;
  return unit != nullptr ? Vector3{unit->world.m[12], unit->world.m[13] + kChestHeight, unit->world.m[14]} : fallback;
}

void ApplyImpactDamage(CAISoldier* victim, CGameObject* attacker_core, CWeapon* attacker_weapon, uint32_t flags,
                       ImpactDamageResult* out, int32_t cause) {
  if (victim == nullptr || (victim->flag_b & kTakesLethalHits) == 0) return;
  // 2.-3. The hit location is the one draw of generator 1.
  const int32_t wound = CSideRelations::Get().GetLethalWoundLevel(victim);
  const int32_t location = LethalHitZoneFor(wound, CGameRandom::Get().Generator(CGameRandom::kScripts).NextFloat());
  if (out != nullptr) *out = ImpactDamageResult{wound, location};
  // 5. The hit message {attacker core, wound level, hit location, cause} goes
  // to the victim's health-change listener, from the attacker's AI soldier.
  const CAIActor* attacker_actor = attacker_core != nullptr ? attacker_core->GetAIActor() : nullptr;
  const uint32_t sender = attacker_actor != nullptr ? attacker_actor->unique_id : 0;
  const uint32_t attacker_id = attacker_core != nullptr ? CSerializable::GetId(attacker_core) : 0;
  const int status = SendHealthChangeMessage(sender, victim->unique_id, attacker_id, wound,
                                             static_cast<uint32_t>(location), static_cast<uint32_t>(cause));
  if (status != 4) {
    LOG_WARN("world", "lethal hit on AI soldier %u: its health-change listener did not take it (status %d)",
             victim->unique_id, status);
  }
  LOG_DEBUG("world", "lethal hit on AI soldier %u: wound level %d, hit location %d, cause %d", victim->unique_id,
            wound, location, cause);
  // 6. Blood at the hit, seen from the weapon's muzzle (or the camera).
  Vector3 from{0.0f, 0.0f, 0.0f};
  if (attacker_weapon != nullptr && attacker_weapon->muzzleNode != nullptr) {
    const float* m = attacker_weapon->muzzleNode->world.m;
    from = Vector3{m[12], m[13], m[14]};
  } else if (CRenderer* renderer = GetRenderer(); renderer != nullptr && renderer->MainCamera() != nullptr) {
    const float* e = renderer->MainCamera()->world.Row(3);
    from = Vector3{e[0], e[1], e[2]};
  }
  const Vector3 at = HitLocationPoint(victim, location, from);
  const float dx = at.x - from.x, dy = at.y - from.y, dz = at.z - from.z;
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  const Vector3 dir = length > 0.0f ? Vector3{dx / length, dy / length, dz / length} : Vector3{0.0f, 0.0f, 0.0f};
  CImpactManager& impacts = CImpactManager::Get();
  if ((flags & kBloodImpact) != 0) {
    impacts.SpawnImpactWithSound(from, at, kSurfaceCharacter, 0.1f, true);
  } else {
    impacts.PutBloodDecals(at, dir);
  }
}
