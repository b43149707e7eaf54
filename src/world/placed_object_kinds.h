#pragma once
// The kinds of game object that a level package places as images besides the
// plain game object and the level-of-detail object: vehicle objects (240-byte
// images) and breakable windows (256-byte images). Until their own parts are
// built they carry the game-object state and their class names.
#include "world/game_object.h"

inline constexpr uint32_t kTypeCVehicleObject = CrcStringConst("CVehicleObject");
inline constexpr uint32_t kTypeCWindows = CrcStringConst("CWindows");

class CVehicleObject : public CGameObject {
 public:
  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeCVehicleObject || CGameObject::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeCVehicleObject; }
  const char* GetClassName() const override { return "CVehicleObject"; }
};

class CWindows : public CGameObject {
 public:
  static constexpr uint32_t kImageBytes = 256;
  bool IsType(uint32_t typeHash) const override { return typeHash == kTypeCWindows || CGameObject::IsType(typeHash); }
  uint32_t GetType() const override { return kTypeCWindows; }
  const char* GetClassName() const override { return "CWindows"; }
};
