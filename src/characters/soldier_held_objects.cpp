// What the soldier's clips do with the things it holds: a shot of the held
// weapon at a named target, the weapon let go into the world, the gun of a
// mounted weapon manned and left, the left grab bone levelled on a node, the
// camera taken to the soldier's hand and the head hidden for a first-person
// view.
#include <algorithm>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "app/game_status.h"
#include "characters/human_head.h"
#include "characters/soldier.h"
#include "cinematics/camera_system.h"
#include "cinematics/soldier_camera.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "hud/hud_camera_control.h"
#include "hud/hud_controller.h"
#include "render/level_render.h"
#include "render/scene_node.h"
#include "rules/faction_manager.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "shell/player_records.h"
#include "shell/shell_services.h"
#include "physics/vehicle.h"
#include "world/core.h"
#include "world/mounted_weapon.h"
#include "world/prop.h"
#include "world/weapon.h"
#include "world/world_services.h"

namespace {

// The AI soldier's flag while it mans a mounted weapon.
constexpr uint32_t kActorOnMountedWeapon = 0x40000;
constexpr uint32_t kDrawerLocator = CrcStringConst("p_drawer_locator");
// The AI soldier's vehicle value while it mans a vehicle's gun.
constexpr float kGunnerVehicleValue = -1.5f;

Vector3 Translation(const Matrix44& m) { return Vector3{m.m[12], m.m[13], m.m[14]}; }

}  // namespace

void CSoldier::FireHeldWeapon(uint32_t targetId) {
  if (weapon == nullptr) return;
  LoadHeldWeapon();
  Vector3 target = aim_point_;
  if (targetId != 0) {
    const CNamedPoint* point = CScriptManager::Get().FindNamedRecord(targetId);
    CCore* core = point == nullptr ? dynamic_cast<CCore*>(CSerializable::FindById(targetId)) : nullptr;
    const CAIActor* actor = core != nullptr ? core->GetAISoldier() : nullptr;
    if (point != nullptr) {
      target = point->position;
    } else if (actor != nullptr) {
      target = actor->GetPosition();
    } else {
      return;
    }
  }
  const bool fired = weapon->FireShot(this, target);
  LOG_DEBUG("anim", "soldier 0x%08X fires its held weapon at (%.2f, %.2f, %.2f)%s", NameHash(),
            static_cast<double>(target.x), static_cast<double>(target.y), static_cast<double>(target.z),
            fired ? "" : " (nothing loaded)");
}

void CSoldier::ReleaseHeldObjectToWorld() {
  if (weapon == nullptr || weapon_free_ != 0 || weapon->Parent() == nullptr) return;
  const Matrix44 world = weapon->ComputeWorldMatrix();
  weapon->Detach();
  Mat4Copy(&weapon->Local(), &world);
  weapon->UpdateWorldMatrix(true);
  CLevelRender::Get().AddObject(weapon, 0);
  weapon_free_ = 1;
  weapon_carry_mode_ = kWeaponCarryNone;
  LOG_DEBUG("anim", "soldier 0x%08X lets its weapon go into the world", NameHash());
}

CVehicle* CSoldier::MountVehicle() const {
  if (vehicle_name_hash_ == 0) return nullptr;
  // A vehicle is a prop of the level too: only a prop that is no vehicle
  // (an emplacement) rules the name out.
  const CProp* prop = CWorldRegistry::Get().FindObject(vehicle_name_hash_);
  if (prop != nullptr && !prop->IsType(kTypeCVehicle)) return nullptr;
  CGameObject* object = CWorldRegistry::Get().FindVehicle(vehicle_name_hash_);
  return object != nullptr && object->IsType(kTypeCVehicle) ? static_cast<CVehicle*>(object) : nullptr;
}

CMountedWeapon* CSoldier::VehicleGun() const {
  if (vehicle_name_hash_ == 0) return nullptr;
  // A prop of the level (an emplacement), else a vehicle, of that name.
  if (const CProp* object = CWorldRegistry::Get().FindObject(vehicle_name_hash_);
      object != nullptr && !object->IsType(kTypeCVehicle))
    return object->GetMountedWeapon();
  const CVehicle* vehicle = MountVehicle();
  return vehicle != nullptr ? dynamic_cast<CMountedWeapon*>(vehicle->MountedWeapon(0)) : nullptr;
}

CMountedWeapon* CSoldier::MannedGun() const {
  if (manned_gun_id_ == 0) return nullptr;
  CSerializable* object = CSerializable::FindById(manned_gun_id_);
  return dynamic_cast<CMountedWeapon*>(object);
}

void CSoldier::ManMountedWeapon(bool hideOwnWeapon) {
  CMountedWeapon* gun = VehicleGun();
  if (gun != nullptr) {
    CAISoldier* actor = AISoldierOfUnit();
    if (actor != nullptr) actor->actor_flags &= ~static_cast<uint32_t>(kActorOnFoot);
    gun->SetGunner(actor != nullptr ? actor->core : nullptr);
    ClearAnimationQueue();
    const int32_t pose = gun->GetGunnerPose(0);
    if (pose >= 0 && pose < kPoseCount) {
      SetPose(pose);
      ChangePose(pose, pose, 0, 0, 0.0f, 0.0f);
    }
    manned_gun_id_ = CSerializable::GetId(gun);
    if (hideOwnWeapon && weapon != nullptr) weapon->SetHidden(true);
    if (actor != nullptr) actor->actor_flags |= kActorOnMountedWeapon;
    // The gun of a vehicle: its gunner rides it.
    if (CVehicle* vehicle = MountVehicle()) {
      vehicle->HasLiveGunner(this);
      if (actor != nullptr) actor->vehicle_value = kGunnerVehicleValue;
    }
    LOG_DEBUG("anim", "soldier 0x%08X mans the gun of 0x%08X%s", NameHash(), vehicle_name_hash_,
              hideOwnWeapon ? " (its own weapon hidden)" : "");
  }
  if (QueueHead() == nullptr) SetIdlePose();
  SetStateFlag1(false);
}

void CSoldier::LeaveMountedWeapon() {
  CMountedWeapon* gun = VehicleGun();
  // Only the gun the soldier holds.
  if (gun != nullptr && gun == MannedGun()) {
    gun->SetGunner(nullptr);
    gun->EndBurst();
    CAISoldier* actor = AISoldierOfUnit();
    if (actor != nullptr) actor->actor_flags |= kActorOnFoot;
    manned_gun_id_ = 0;
    // The soldier's own weapon is back in its hand (and seen again).
    if (weapon != nullptr) weapon->SetHidden(false);
    SetPose(1);
    if (actor != nullptr) actor->actor_flags &= ~kActorOnMountedWeapon;
    if (CVehicle* vehicle = MountVehicle()) {
      vehicle->RemovePassenger(this);
      if (actor != nullptr) actor->vehicle_value = 0.0f;
    }
    LOG_DEBUG("anim", "soldier 0x%08X leaves the gun of 0x%08X", NameHash(), vehicle_name_hash_);
  }
  state_flag1_ = 0;
}

void CSoldier::LevelLeftGrabOn(VornObject* target) {
  VornObject* grab = GrabBone(kLeftHand);
  if (target == nullptr || grab == nullptr) return;
  VornBaseNode* parent = grab->Parent();
  // The target's matrix, moved along its second axis level with the bone.
  Matrix44 m = target->ComputeWorldMatrix();
  const Vector3 axis{m.m[4], m.m[5], m.m[6]};
  const Vector3 at = Translation(m);
  const Vector3 bone = Translation(grab->ComputeWorldMatrix());
  const float along = axis.x * (bone.x - at.x) + axis.y * (bone.y - at.y) + axis.z * (bone.z - at.z);
  m.m[12] = at.x + axis.x * along;
  m.m[13] = at.y + axis.y * along;
  m.m[14] = at.z + axis.z * along;
  // In the parent's frame (world = local x parent).
  Matrix44 local = m;
  if (parent != nullptr) {
    auto* parentObject = dynamic_cast<VornObject*>(parent);
    if (parentObject != nullptr) {
      Matrix44 inverse;
      parentObject->ComputeWorldMatrix().Inverse(&inverse);
      MatrixMultiply(&local, &m, &inverse);
    }
  }
  Mat4Copy(&grab->Local(), &local);
  grab->UpdateWorldMatrix(true);
}

void CSoldier::LevelLeftGrabOnDrawer() {
  if (vehicle_name_hash_ == 0) return;
  CProp* object = CWorldRegistry::Get().FindObject(vehicle_name_hash_);
  if (object != nullptr) LevelLeftGrabOn(object->FindInSubtree(kDrawerLocator));
}

bool CSoldier::BelongsToLocalPlayer() const {
  CAISoldier* actor = AISoldierOfUnit();
  const CPlayerRecord* local = CPlayerManager::Get().GetLocalPlayer();
  if (actor == nullptr || actor->core == nullptr || local == nullptr) return false;
  const CCore* core = actor->core;
  if (std::find(local->unit_ids.begin(), local->unit_ids.end(), core->entity_id) != local->unit_ids.end())
    return true;
  // A unit of a group of a faction slot the record commands (its units
  // list may not be built yet).
  for (const CFactionSlot* slot : local->slots) {
    if (slot == nullptr) continue;
    for (uint32_t groupHash : slot->groups) {
      const CGroupManager::Group* group = CGroupManager::Get().FindGroup(groupHash);
      if (group != nullptr && std::find(group->units.begin(), group->units.end(), core) != group->units.end())
        return true;
    }
  }
  if (!local->unit_ids.empty() || !local->slots.empty()) return false;
  // A record that lists nothing (a single-player start): the player's units
  // are those on the side of the unit the HUD commands.
  const CCore* commanded = HUDCommandedCore();
  CAIActor* commandedActor = commanded != nullptr ? commanded->GetAISoldier() : nullptr;
  if (commandedActor == nullptr) return false;
  return commandedActor == actor || !actor->IsHostileTo(commandedActor);
}

void CSoldier::TakeCameraToHand() {
  if ((CHUDController::Get().flag_word & CHUDController::kHUDHidden) != 0 || CameraFramingHeld()) return;
  if (!BelongsToLocalPlayer()) return;
  CCameraSystem::Get().AttachBoneCamera(this);
}

void CSoldier::HideHeadForFirstPerson() {
  if (CameraFramingHeld() || CGameStatus::Get().Paused()) return;
  const CCore* followed = CHUDController::Get().FollowedUnit();
  if (followed == nullptr || followed->GetHuman() != this) return;
  head_hidden_ = 1;
  if (CHumanHead* head = Head()) head->SetHidden(true);
  LOG_DEBUG("anim", "soldier 0x%08X hides its head for the first-person view", NameHash());
}
