#pragma once
// The AI vehicle: the actor of a vehicle unit. Until the vehicles' AI comes
// it keeps the vehicle link (its unit), its side and the armed-vehicle
// setting. Its block comes from MemAlloc and goes with the level.
#include <cstdint>

#include "ai/ai_actor.h"

class CAIVehicle : public CAIActor {
 public:
  // The setting of a vehicle whose first mounted-weapon slot is filled.
  static constexpr float kArmedSetting = -1.5f;

  CAIVehicle() : CAIActor(0u) {}
  // A new AI vehicle named by the hash (null without memory).
  static CAIVehicle* CreateNamed(uint32_t name_hash);
  const char* GetClassName() const override { return "CAIVehicle"; }
  int GetClassIndex() const override { return -1; }
  CAIActor* AsVehicle() override { return this; }
  bool IsReady(uint32_t) const override { return true; }
  // The vehicle's world position raised by 2.0 (the actor's default
  // without a vehicle).
  Vector3 GetPosition() const override;
  // A turreted vehicle sees from its turret, at that raised position; any
  // other answers the actor's default.
  Vector3 GetEyePosition() const override;
  // The vehicle the actor drives, or null.
  class CVehicle* GetVehicle() const;
  // The vehicle fields set when the vehicle is linked.
  void InitVehicleFields();

  float armed_setting = 0.0f;
};
