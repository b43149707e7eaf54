#pragma once
// A mounted weapon: a weapon of a vehicle or a stationary-weapon prop, manned
// by a gunner. It adds the gunner's core and the model's nodes that place the
// gunner ("gunner_position") and turn the gun ("gun"). It is a class of the
// class table, so that a loaded snapshot can create it again.
#include "world/weapon.h"

inline constexpr uint32_t kTypeCMountedWeapon = CrcStringConst("CMountedWeapon");

class CMountedWeapon : public CWeapon {
 public:
  // A 0-id weapon of the class table, before its data is read.
  CMountedWeapon() : CWeapon(0) {}
  explicit CMountedWeapon(int weaponId) : CWeapon(weaponId) {}

  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeCMountedWeapon || CWeapon::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeCMountedWeapon; }
  const char* GetClassName() const override { return "CMountedWeapon"; }
  int GetClassIndex() const override { return ClassIndex(); }
  bool IsMounted() const override { return true; }
  // As the weapon's, then the gunner's core reference in passes 2 and 3;
  // a reference to anything but a core is dropped.
  void Serialize(CBitStream& stream, int pass) override;

  // The class-table factory and the index its registration stored.
  static CSerializable* CreateFromTable();
  static int ClassIndex();
  // A mounted weapon by weapon name, with its "gun" and "gunner_position"
  // nodes; null for a name without a record.
  static CMountedWeapon* Create(uint32_t nameHash);

  // The core of the unit that mans the weapon (held by id), or null.
  void SetGunner(CSerializable* core);
  CSerializable* Gunner() const;

  // The burst, then, while the gunner's core has an AI actor, the gunner's
  // place and the gun's turn.
  void Update(float seconds) override;
  // Puts the gunner's character at the "gunner_position" locator, facing
  // the locator's heading (atan2 of its forward row's x and z).
  void UpdateGunner();
  // Turns the gun after the gunner's "sld1_ac_gun_joint": the gun's parent
  // takes the joint's yaw relative to the weapon, the "gun" node the
  // opposite turn on its rotation at creation (so turns never pile up from
  // frame to frame). Nothing without that joint.
  void TurnGun();
  // A launcher's tube count: the launches of one salvo its record names (the
  // smoke launcher's four "Smoke%d" tubes), at least 1. A smoke firing fires
  // once from each tube.
  int32_t TubeCount() const;
  // The locator's world matrix; a shared all-zero matrix without one.
  const Matrix44& GetGunnerPositionMatrix() const;

  VornObject* gunNode = nullptr;
  // The "gun" node's local matrix when the weapon was made.
  Matrix44 gunRest{};
  VornObject* gunnerPositionNode = nullptr;
  uint32_t gunnerCoreId = 0;
};

