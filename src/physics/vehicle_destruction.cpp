// A vehicle hurt and destroyed: an invulnerable vehicle refuses damage, the
// points it loses are tallied by the kind of damage, a vehicle with a gun
// whose health falls below half is abandoned by its crew (who call it out),
// and one at 0 hit points leaves the physics world, ceases fire, loses its
// wheels, explodes, kills the downed under it, throws out its gunner, kills
// whoever still rides it and burns out as a wreck.
#include <cmath>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_vehicle.h"
#include "audio/vo_manager.h"
#include "audio/voice_over_events.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "physics/human_ragdoll.h"
#include "physics/vehicle.h"
#include "rules/side_relations.h"
#include "rules/score_keeper.h"
#include "script/npc/kill_feed.h"
#include "world/core.h"
#include "world/mounted_weapon.h"
#include "world/world_services.h"

namespace {

// Why a rider died: inside a vehicle that was destroyed.
constexpr uint32_t kCauseVehicleDestroyed = 5;
// The voice-over event of a crew leaving its vehicle.
constexpr uint32_t kVOVehicleAbandoned = 0xC2479CF6u;
// The cause the soldier already holds is kept.
constexpr uint32_t kCauseKept = 7;
// A thrown-out gunner is set down this much higher and, limp, flung up at
// this speed.
constexpr float kEjectRaise = 2.0f;
constexpr float kEjectSpeed = 20.0f;

// The gunner of the vehicle's gun (slot 0, else the gun of its record) is
// thrown out of the wreck: off the vehicle, set down 2 m higher, downed when
// his side dies slowly and he is a soldier, else dead, and a limp body flung
// upwards. Nothing without a manned gun.
void EjectGunner(CVehicle& vehicle) {
  auto* gun = dynamic_cast<CMountedWeapon*>(vehicle.MountedWeapon(0));
  if (gun == nullptr) gun = vehicle.GetMountedWeapon();
  if (gun == nullptr) return;
  auto* core = dynamic_cast<CCore*>(gun->Gunner());
  auto* soldier = core != nullptr ? dynamic_cast<CAISoldier*>(core->GetAISoldier()) : nullptr;
  CHuman* character = core != nullptr ? core->GetHuman() : nullptr;
  if (soldier == nullptr || character == nullptr) return;
  // Off the vehicle: no longer seated on it nor riding it.
  if (character->IsAttachedToVehicle()) character->SetAttachedToVehicle(false);
  vehicle.RemovePassenger(character);
  character->SetVehicleNameHash(0);
  Vector3 at = character->GetPosition();
  at.y += kEjectRaise;
  character->SnapToGround(at);
  const bool downed =
      CSideRelations::Get().HasSlowDeath(soldier->side) && dynamic_cast<CSoldier*>(character) != nullptr;
  soldier->SetHealthState(downed ? kHealthDown : kHealthDead, nullptr, false, kCauseKept);
  if (character->IsRagdollActive()) CHumanRagdoll::SetBlast({0.0f, kEjectSpeed, 0.0f}, character->Ragdoll(), at);
  LOG_INFO(logcat::kPhysics, "vehicle %08X: its gunner %08X is thrown out %s", vehicle.NameHash(),
           character->NameHash(), downed ? "downed" : "dead");
}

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
  // The crew's call, heard from nowhere in particular.
  VOEventPayload payload;
  InitVOEventPayload(payload);
  payload.event = kVOVehicleAbandoned;
  PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
  KillDownedSoldiersInside();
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
  // 8. The downed under it die, its gunner is thrown out; 9. whoever
  // still rides it dies with it.
  KillDownedSoldiersInside();
  EjectGunner(*this);
  KillRiders();
  LOG_INFO(logcat::kPhysics, "vehicle %08X destroyed at (%.1f, %.1f, %.1f)", NameHash(), static_cast<double>(at.x),
           static_cast<double>(at.y), static_cast<double>(at.z));
  // 10. Its AI vehicle is out of the fight.
  if (CAIActor* actor = GetAIActor(); actor != nullptr && actor->AsVehicle() != nullptr)
    CAIVehicle::OnDisabled(static_cast<CAIVehicle*>(actor->AsVehicle()));
  return true;
}
