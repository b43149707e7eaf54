// A vehicle hurt and destroyed: an invulnerable vehicle refuses damage, the
// points it loses are tallied by the kind of damage, a vehicle with a gun whose health falls below half is abandoned by its crew,
// and one at 0 hit points leaves the physics world, ceases fire, loses its
// wheels, explodes, kills whoever rides it and burns out as a wreck.
#include <cmath>

#include "ai/ai_soldier.h"
#include "ai/ai_vehicle.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "physics/vehicle.h"
#include "rules/score_keeper.h"
#include "script/npc/kill_feed.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// Why a rider died: inside a vehicle that was destroyed.
constexpr uint32_t kCauseVehicleDestroyed = 5;

}  // namespace

bool CVehicle::DamageAt(uint32_t typeMask, int32_t amount, const Vector3& point, int32_t weaponKind,
                        CGameObject* attacker) {
  if ((vehicle_flags & kFlagInvulnerable) != 0) return false;
  const int32_t before = hit_points;
  if (!CProp::DamageAt(typeMask, amount, point, weaponKind, attacker)) return false;
  // The points lost go to the tally of their kind: bullets, ordnance, the
  // script's damage.
  const int32_t lost = before > hit_points ? before - hit_points : 0;
  for (int i = 0; i < 3; ++i)
    if ((typeMask & (1u << i)) != 0) damage_tallies[i] += lost;
  return true;
}

void CVehicle::OnDestroyed(CGameObject* attacker, int32_t weaponKind) {
  const CCore* victim = CoreOfUnit(this);
  CScoreKeeper::Get().RecordKill(CoreOfUnit(attacker), victim, weaponKind);
  const CCore* killer = CoreOfUnit(attacker);
  if (killer != nullptr && victim != nullptr && weapons_[0] != nullptr && victim->control_kind == kCoreControlVehicle)
    MPKillFeedReportTankDestroyed(killer, victim);
}

bool CVehicle::RemoveBodyFromWorld() {
  if (HasRig()) rig_.RemoveFromWorld();
  return CProp::RemoveBodyFromWorld();
}

bool CVehicle::AddBodyToWorld(bool force) {
  const bool added = CProp::AddBodyToWorld(force);
  if (HasRig() && state_word != kStateDestroyed) rig_.AddToWorld(rig_.Chassis()->GetWorld());
  return added;
}

Vector3 CVehicle::ChassisPosition() const {
  if (!HasRig()) return WorldPosition();
  const kit::Vec3 p = rig_.Chassis()->GetPosition();
  return {p.x, p.y, p.z};
}

int CVehicle::HealthPercent() const {
  const int32_t max = max_hit_points;
  if (max < 1) return 100;
  const int32_t hp = hit_points < 0 ? max : hit_points;
  return (100 * hp - max + 1) / max;
}

void CVehicle::Abandon() {
  if (gun_node == nullptr || state_word != kStateActive) return;
  state_word = kStateAbandoned;
  LOG_INFO(logcat::kPhysics, "vehicle %08X abandoned by its crew at %d%% health", NameHash(), HealthPercent());
}

void CVehicle::KillRiders() {
  for (CHuman* character : CWorldRegistry::Get().characters) {
    if (!HasPassenger(character)) continue;
    CAIActor* actor = character->GetAIActor();
    auto* soldier = dynamic_cast<CAISoldier*>(actor != nullptr ? actor->AsSoldier() : nullptr);
    RemovePassenger(character);
    if (soldier == nullptr) continue;
    soldier->SetHealthState(kHealthDead, this, false, kCauseVehicleDestroyed);
    LOG_INFO(logcat::kPhysics, "vehicle %08X: its rider %08X dies in the wreck", NameHash(), character->NameHash());
  }
}

void CVehicle::KillDownedSoldiersInside() {
  if (!HasRig()) return;
  const kit::Transform frame = rig_.GetChassisTransform();
  const kit::Vec3 half = rig_.Description().half_extents;
  for (CHuman* character : CWorldRegistry::Get().characters) {
    CAIActor* actor = character->GetAIActor();
    auto* soldier = dynamic_cast<CAISoldier*>(actor != nullptr ? actor->AsSoldier() : nullptr);
    if (soldier == nullptr || soldier->IsDead() || !soldier->IsDown()) continue;
    const Vector3 p = soldier->GetPosition();
    const kit::Vec3 local = kit::InverseTransformPoint(frame, {p.x, p.y, p.z});
    if (std::fabs(local.x) > half.x || std::fabs(local.z) > half.z || std::fabs(local.y) > 2.0f) continue;
    soldier->SetHealthState(kHealthDead, this, false, kCauseVehicleDestroyed);
    LOG_INFO(logcat::kPhysics, "vehicle %08X: the downed %08X under it dies", NameHash(), character->NameHash());
  }
}

void CVehicle::ShowAsWreck(bool play_stop_cue) {
  RemoveBodyFromWorld();
  CeaseFire();
  for (VornObject* node : wheel_nodes_)
    if (node != nullptr) node->flags |= VornObject::kFlagHidden;
  if (HasRig()) rig_.SetController(nullptr);
  effects_.SilenceForGood(play_stop_cue);
}

bool CVehicle::ActivateBody() {
  // 1. The wreck leaves the physics world (its rig first); once only.
  if (!CProp::ActivateBody()) return false;
  // 3.-4. Silent guns, no wheels, and the engine stops for good.
  ShowAsWreck(true);
  // 5. Destroyed.
  state_word = kStateDestroyed;
  destruction_state = 1;
  // 6. The explosion's first burst only.
  const Vector3 at = ChassisPosition();
  if (CParticleEffect* blast = CParticleEffectManager::Get().SpawnEffectAt(kVehicleExplosionEffect, at))
    blast->StopEmitting();
  // 7. The turret falls silent.
  StopTurretSound();
  // 8.-9. Whoever rides it dies.
  KillRiders();
  LOG_INFO(logcat::kPhysics, "vehicle %08X destroyed at (%.1f, %.1f, %.1f)", NameHash(), static_cast<double>(at.x),
           static_cast<double>(at.y), static_cast<double>(at.z));
  // 10. Its AI vehicle is out of the fight.
  if (CAIActor* actor = GetAIActor(); actor != nullptr && actor->AsVehicle() != nullptr)
    CAIVehicle::OnDisabled(static_cast<CAIVehicle*>(actor->AsVehicle()));
  return true;
}
