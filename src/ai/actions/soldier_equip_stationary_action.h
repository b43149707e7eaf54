#pragma once
// A soldier takes a stationary (mounted) weapon placed in the level: where
// he stands, or after walking to the firing position behind its mount.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"

class CProp;

class CAISoldierEquipStationaryAction final
    : public TAIAction<CAISoldierEquipStationaryAction, CAISoldierEquipStationaryActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAISoldierEquipStationaryAction";

  // The firing position lies this far behind the mount along its third
  // axis.
  static constexpr float kBehindMount = 0.117f;
  // The move kinds on the weapon, and while carrying another soldier.
  static constexpr int32_t kOnWeaponPose = 26;
  static constexpr int32_t kCarryingPose = 23;

  // The firing position and the facing of a mount's world matrix.
  static void FiringPosition(const Matrix44& mount, Vector3& position, Vector3& facing);

  // The weapon of the request's name in the world registry; refused when
  // there is none.
  bool Setup();
  // Takes the weapon at once (and finishes), or walks to it first as this
  // action's child.
  bool Start() override;
  // Passes 2 / 3: the weapon object (a reference; one of another class
  // reads back as none).
  bool SerializeOwn(CBitStream& stream, int pass);

  CProp* weapon = nullptr;
};
