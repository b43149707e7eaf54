// The soldier's frame: animated or limp, the settle timer that tells when a
// body has come to rest, the watch that raises "DEATHHACK" for a body lying
// in a vehicle, and the soldier's shot.
#include <cmath>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/near_shot_list.h"
#include "audio/positional_sound.h"
#include "characters/corpse_removal.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "physics/human_ragdoll.h"
#include "rules/cover_evaluation.h"
#include "rules/rules_services.h"
#include "rules/side_relations.h"
#include "script/manual_trigger.h"
#include "world/ammo_pool.h"
#include "world/core.h"
#include "world/projectile.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

constexpr uint32_t kTrackedNodeNames[CSoldier::kTrackedNodes] = {
    CrcStringConst("sld1_ct_cog"),          CrcStringConst("sld1_ct_cervB"),
    CrcStringConst("sld1_ct_rt_wrist_eff"), CrcStringConst("Left_Grab_Bone"),
    CrcStringConst("sld1_ct_rt_toes_eff_root"), CrcStringConst("sld1_ct_lf_toes_eff_root")};
constexpr uint32_t kCentreOfGravity = CrcStringConst("sld1_ct_cog");
constexpr uint32_t kRushShootClip = CrcStringConst("sld1_rshLf_shoot_test");

// A settle window of this length (seconds) ...
constexpr float kSettleWindow = 0.5f;
// ... counts as still below this speed of the tracked nodes (units a second).
constexpr float kSettleSpeed = 0.05f;
// Seconds a dead body lies in a vehicle before the mission hears of it.
constexpr float kDeathInVehicleSeconds = 1.0f;
// The first overlay's start time: one frame of thirty.
constexpr float kFiringClipStart = 0.0333333f;
// The statistic of shots fired.
// The weight of a shot for the soldiers it passes near.
constexpr float kNearShotValue = 1.0f;

Vector3 NodePosition(const VornObject* node) { return Vector3{node->world.m[12], node->world.m[13], node->world.m[14]}; }

float Distance(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The point lies in the unit's bounds (its box about its placement).
bool UnitContainsPoint(const CGameObject* unit, const Vector3& p) {
  const float* m = unit->world.m;
  const Vector3& c = unit->box.centreOffset;
  const Vector3 centre{m[12] + m[0] * c.x + m[4] * c.y + m[8] * c.z, m[13] + m[1] * c.x + m[5] * c.y + m[9] * c.z,
                       m[14] + m[2] * c.x + m[6] * c.y + m[10] * c.z};
  const Vector3 d{p.x - centre.x, p.y - centre.y, p.z - centre.z};
  const float local[3] = {d.x * m[0] + d.y * m[1] + d.z * m[2], d.x * m[4] + d.y * m[5] + d.z * m[6],
                          d.x * m[8] + d.y * m[9] + d.z * m[10]};
  const float half[3] = {unit->box.halfExtents.x, unit->box.halfExtents.y, unit->box.halfExtents.z};
  for (int i = 0; i < 3; ++i) {
    if (!(std::fabs(local[i]) <= half[i])) return false;
  }
  return true;
}

}  // namespace

void CSoldier::FindTrackedNodes() {
  for (int i = 0; i < kTrackedNodes; ++i) {
    tracked_[i] = FindInSubtree(kTrackedNodeNames[i]);
    tracked_last_[i] = tracked_[i] != nullptr ? NodePosition(tracked_[i]) : Vector3{0.0f, 0.0f, 0.0f};
  }
}

void CSoldier::UpdateSettleTimer(float dt) {
  float moved = 0.0f;
  for (int i = 0; i < kTrackedNodes; ++i) {
    if (tracked_[i] == nullptr) continue;
    const Vector3 at = NodePosition(tracked_[i]);
    if (settle_timer_ >= 0.0f) moved += Distance(at, tracked_last_[i]);
    tracked_last_[i] = at;
  }
  settle_window_time_ += dt;
  settle_window_distance_ += moved;
  if (settle_window_time_ > kSettleWindow) {
    if (settle_window_distance_ / settle_window_time_ < kSettleSpeed) {
      settle_timer_ += settle_window_time_;
    } else {
      settle_timer_ = 0.0f;
    }
    settle_window_time_ = 0.0f;
    settle_window_distance_ = 0.0f;
  }
}

void CSoldier::WatchDeathInVehicle(float dt) {
  const std::vector<CGameObject*>& vehicles = CAIManager::Get().VehicleUnitArray();
  CAISoldier* actor = AISoldierOfUnit();
  bool inside = false;
  if (!vehicles.empty() && actor != nullptr && actor->IsUnitReady() && actor->GetTeam() != nullptr) {
    for (const CGameObject* vehicle : vehicles) {
      if (vehicle == nullptr || !UnitContainsPoint(vehicle, last_body_position_)) continue;
      inside = true;
      in_vehicle_time_ += dt;
      if (in_vehicle_time_ >= kDeathInVehicleSeconds) {
        CManualTrigger::SetByName(CrcStringConst("DEATHHACK"), true, 0);
      }
    }
  }
  if (!inside) in_vehicle_time_ = 0.0f;
}

void CSoldier::Update(float dt) {
  ++updates;
  // 1.
  if (IsAttachedToVehicle() || !IsActive()) return;
  // 2.
  UpdateSettleTimer(dt);
  CheckCorpseRemoval(*this);
  UpdateWoundStage(dt);
  // 3. A carried body is posed by its carrier.
  if (being_carried_ != 0 && update_ran_ != 0) {
    UpdateBoundsFromBones();
    if (Ragdoll() != nullptr) CHumanRagdoll::SyncBones(Ragdoll(), dt);
    return;
  }
  // 4.
  update_ran_ = 1;
  if (ragdoll_countdown_ >= 0.0f) {
    ragdoll_countdown_ -= dt;
    if (ragdoll_countdown_ <= 0.0f) {
      ragdoll_countdown_ = -1.0f;
      StartSoldierRagdoll();
    }
  }
  if (Ragdoll() != nullptr && IsRagdollActive()) {
    // 5. The limp body.
    WatchDeathInVehicle(dt);
    if (released_ == 0) {
      CHumanRagdoll::UpdateLimp(Ragdoll(), dt);
      if (!CHumanRagdoll::CheckNavPosition(Ragdoll())) CHumanRagdoll::PullBack(Ragdoll(), dt);
      CHumanRagdoll::SyncBones(Ragdoll(), dt);
      death_timer_ += dt;
    } else {
      UpdateWorldMatrix(true);
    }
    previous_position_ = position_;
    if (const VornObject* cog = tracked_[0]; cog != nullptr && cog->NameHash() == kCentreOfGravity)
      last_body_position_ = NodePosition(cog);
    UpdateBoundsFromBones();
    UpdateBodyDetail(dt, false);
  } else {
    // 6. The animated body; the ragdoll's bodies follow the bones.
    UpdateAnimation(dt);
    if (IsAttachedToVehicle()) return;
    UpdateBones();
    if (Ragdoll() != nullptr) CHumanRagdoll::SyncBones(Ragdoll(), dt);
    // 8.
    UpdateBoundsFromBones();
    UpdateBodyDetail(dt, false);
  }
  // 7. The left grab bone on the weapon while the left hand holds a round
  // or a part.
  if (left_grab_follows_weapon_ != 0 && weapon != nullptr &&
      (projectile_in_grip_ != nullptr || hand_props_[kLeftHand].node != nullptr))
    LevelLeftGrabOn(weapon);
  // 9.
  if (health_state_ != kHealthDead && weapon != nullptr) weapon->Update(dt);
}

bool CSoldier::IsFireReady() const {
  return weapon != nullptr && weapon->IsUsable() && health_state_ < kHealthDown && !IsRagdollActive() &&
         being_carried_ == 0 && carrying_ == 0;
}

bool CSoldier::FireAt(const Vector3& target, CGameObject* targetObject) {
  // 1.
  if (weapon == nullptr || !IsFireReady()) return false;
  if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) return false;
  CAISoldier* actor = AISoldierOfUnit();
  CAmmoPool* pool = GetSquadLink();
  const CWeaponRecord* record = weapon->record;
  // 2. A launched or thrown round: the clip's release event fires it.
  if (weapon->fireMode == CWeapon::kFireModeLauncher) {
    if (weapon->LoadedProjectile() == nullptr) {
      if (pool == nullptr || pool->GetCount(record->launcherAmmoKind) <= 0) return false;
      if (CProjectile* projectile = weapon->LaunchProjectile(this)) {
        weapon->SetLoadedProjectile(projectile);
        projectile->Release();
      }
    }
    shot_target_ = target;
    return PlayWeaponClip(record->launcherClip, nullptr);
  }
  // 3. An empty magazine: the reload starts when the squad has ammunition.
  if (weapon->magazineCount <= 0) {
    if (pool != nullptr && pool->GetCount(record->bulletAmmoKind) > 0) StartReload();
    return false;
  }
  // 4. The burst, sounding from the soldier's neck.
  shot_target_ = target;
  CSoundSource* source = CSoundSource::Take(CSoundSource::kKindPoint, GetNeckPosition());
  const bool fired = weapon->Fire(target, source, targetObject);
  if (source != nullptr) source->Release();
  if (!fired) return true;
  // 4.1 The firing clip on the first overlay layer.
  const CAnimCommand* front = QueueHead();
  const ClipHandle clip =
      front != nullptr && front->kind == anim_kind::kMoveCycle ? FindClip(kRushShootClip) : soldier_graph::Shoot(pose_);
  if (!clip.IsNull()) {
    layer_clip_[0] = clip;
    layer_time_[0] = kFiringClipStart;
  }
  // 4.2 The shot counts for the shooter's side and the shooter's player.
  if (actor != nullptr && actor->core != nullptr) {
    CScoreKeeper& keeper = CScoreKeeper::Get();
    keeper.AddStat(kStatBulletsUsed, 1, actor->core->GetFaction());
    keeper.AddToUnitPlayerWord(actor->core, CPlayerScoreTarget::kBulletWord, 1);
  }
  // 4.3 The soldiers the shot passes near hear of it.
  const Vector3 muzzle = weapon->GetMuzzlePosition();
  const bool heard = NotifyNearShot(CNearShotList::Get(), actor, targetObject, &muzzle, &target, kNearShotValue,
                                    kNearShotValue);
  LOG_DEBUG("anim", "soldier 0x%08X fires at (%.2f, %.2f, %.2f)%s", NameHash(), static_cast<double>(target.x),
            static_cast<double>(target.y), static_cast<double>(target.z), clip.IsNull() ? "" : " with a firing clip");
  if (heard) LOG_DEBUG("anim", "soldier 0x%08X: its shot passes near soldiers, who hear it", NameHash());
  // 4.4 A soldier that one hit takes down falls at once, unless the shooter
  // sees it in full cover.
  TakeDownOneShotTarget(actor, targetObject);
  return true;
}

void CSoldier::TakeDownOneShotTarget(CAISoldier* shooter, CGameObject* targetObject) {
  CAIActor* target_actor = targetObject != nullptr ? targetObject->GetAIActor() : nullptr;
  auto* target = dynamic_cast<CAISoldier*>(target_actor != nullptr ? target_actor->AsSoldier() : nullptr);
  if (target == nullptr || (target->soldier_flags & CAISoldier::kFlagLethalVulnerable) == 0) return;
  const CSideRelations& rules = CSideRelations::Get();
  if (EvaluateUnitCover(rules, target, shooter, nullptr, false, false) == kCoverFull) return;
  const int32_t level = rules.GetLethalWoundLevel(target);
  target->SetHealthState(level, this, false, 0);
  LOG_DEBUG("anim", "soldier 0x%08X takes down 0x%08X with one shot (health %d)", NameHash(), target->name_hash,
            level);
}
