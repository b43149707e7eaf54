/*
 * Brings a soldier to a stationary weapon, either taking it where he stands or walking to the
 * firing position behind it. Setup turns the requested hash into the weapon and must succeed
 * before Start has anything to work on; Start then does its work on the first start only and
 * leaves the walk to a child action.
 */
#include "ai/actions/soldier_equip_stationary_action.h"

#include "ai/actions/action_geometry.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/ai_soldier.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/serial/object_ref.h"
#include "world/game_object.h"
#include "world/prop.h"
#include "world/world_services.h"

// Steps back from the mount along its full axis, height included, while the facing is made
// horizontal. A mount at (10, 1, 5) with axis (0, 0, 1) gives (10, 1, 5 - kBehindMount).
void CAISoldierEquipStationaryAction::FiringPosition(const Matrix44& mount, Vector3& position, Vector3& facing) {
  const Vector3 axis{mount.m[8], mount.m[9], mount.m[10]};
  position = Vector3{mount.m[12] - kBehindMount * axis.x, mount.m[13] - kBehindMount * axis.y,
                     mount.m[14] - kBehindMount * axis.z};
  facing = AIHorizontalUnit(axis);
}

bool CAISoldierEquipStationaryAction::Setup() {
  weapon = CWorldRegistry::Get().FindObject(request_.weapon);
  return weapon != nullptr;
}

bool CAISoldierEquipStationaryAction::Start() {
  // Read before the base start runs, which may change the answer. A later start then queues no
  // second walk.
  const bool first = IsFirstStart();
  CAIAction::Start();
  CAIActor* actor = GetOwnerSoldier();
  if (!first || actor == nullptr || weapon == nullptr) return true;
  auto* soldier = static_cast<CAISoldier*>(actor);
  Vector3 position;
  Vector3 facing;
  FiringPosition(weapon->world, position, facing);
  CHuman* character = soldier->Character();
  if (character != nullptr) character->SetVehicleNameHash(request_.weapon);
  if (!request_.flag) {
    const int32_t pose = soldier->SoldierCharacter() != nullptr && soldier->IsCarrying() ? kCarryingPose : kOnWeaponPose;
    soldier->RefreshMoveState(pose, false);
    LOG_DEBUG("ai", "equip stationary: unit %u takes weapon %08X where he stands (pose %d)",
              CSerializable::GetId(owner_unit), request_.weapon, pose);
    Finish(kFinishNormal);
    return true;
  }
  CAISoldierPathActionRequest walk(soldier, position, facing, 1, kOnWeaponPose, 0, nullptr, nullptr, 0, 0, 0, 0, 0,
                                   0, nullptr, 0.0f);
  const CAIActionHandle handle = CAISoldierPathAction::Queue(walk);
  if (CAIActionManager::Get().Find(handle) == nullptr) {
    // No walk could be queued (the table is full): the action ends rather
    // than wait for a child that never comes.
    LOG_WARN("ai", "equip stationary: unit %u cannot walk to weapon %08X", CSerializable::GetId(owner_unit),
             request_.weapon);
    Finish(kFinishInterrupted);
    return true;
  }
  soldier->AddAction(handle, kChannelKindCode, this, false);
  LOG_DEBUG("ai", "equip stationary: unit %u walks to weapon %08X at (%.3f, %.3f, %.3f)",
            CSerializable::GetId(owner_unit), request_.weapon, position.x, position.y, position.z);
  return true;
}

// The weapon is saved as an object reference in pass 2 and read back in pass 3, so a restored
// action does not depend on Setup to find it.
bool CAISoldierEquipStationaryAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 2) WriteObjectRef(stream, weapon);
  if (pass == 3) weapon = ReadObjectRefAs<CProp>(stream);
  return true;
}
