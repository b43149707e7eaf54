#pragma once
// The AI vehicle: the actor of a vehicle unit. Until the vehicles' AI comes
// it keeps the vehicle link (its unit), its side and the armed-vehicle
// setting, and is registered with the class table so that a snapshot can
// make it again.
#include <cstdint>

#include "ai/ai_actor.h"

class CAIVehicle : public CAIActor {
 public:
  // The setting of a vehicle whose first mounted-weapon slot is filled.
  static constexpr float kArmedSetting = -1.5f;

  CAIVehicle() : CAIActor(0u) {}
  // The class-table factory.
  static CSerializable* Create();
  static int ClassIndex();
  // A new AI vehicle named by the hash.
  static CAIVehicle* CreateNamed(uint32_t name_hash);
  const char* GetClassName() const override { return "CAIVehicle"; }
  int GetClassIndex() const override { return ClassIndex(); }
  CAIActor* AsVehicle() override { return this; }
  bool IsReady(uint32_t) const override { return true; }
  // The vehicle fields set when the vehicle is linked.
  void InitVehicleFields();

  float armed_setting = 0.0f;
};
