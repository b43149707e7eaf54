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

  VornObject* gunNode = nullptr;
  VornObject* gunnerPositionNode = nullptr;
  uint32_t gunnerCoreId = 0;
};

