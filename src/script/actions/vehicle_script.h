#pragma once
// The script of a vehicle (control kind 3): its scripted action, which a
// player's order stops, and its fire command.
#include <cstdint>

#include "core/math/math_types.h"
#include "script/npc/entity_script.h"

class CVehicleScript : public CEntityScript {
 public:
  static const uint32_t kOnAutoFireCallback;
  static const uint32_t kOnResetAutoFireCallback;
  static const uint32_t kOnKillAutoFireCallback;
  const char* GetClassName() const override { return "CVehicleScript"; }
  // The auto-fire callbacks the vehicle's fire orders schedule: fire a
  // burst, set the burst up again, stop firing. Each answers whether it
  // stays scheduled.
  bool OnAutoFire();
  bool OnResetAutoFire();
  bool OnKillAutoFire();
  uint32_t auto_fire_calls = 0;
  CVehicleScript* AsVehicleScript() override { return this; }
  // The behaviour that drives the vehicle (its own AI suspended meanwhile).
  CBehavior* GetController() const override { return controller_; }
  void SetController(CBehavior* controller) { controller_ = controller; }
  // The vehicle's position and heading come with the vehicle scripts: the
  // actor's position, looking along +z.
  Vector3 GetPosition() const override;
  Vector3 GetLookDirection() const override { return Vector3{0.0f, 0.0f, 1.0f}; }
  // Stops the scripted action; with `snap` the vehicle is snapped to its
  // world matrix.
  void StopAction(bool snap);
  // Fires at the aim point with the value and the fire mode.
  void FireAt(const Vector3& aim_point, float value, uint32_t zero, uint32_t fire_mode, bool mode_is_one,
              uint32_t zero2, uint32_t one);

  uint32_t stops = 0;
  bool last_snap = false;
  uint32_t shots = 0;
  Vector3 last_aim{0.0f, 0.0f, 0.0f};
  float last_value = 0.0f;
  uint32_t last_fire_mode = 0;

 private:
  CBehavior* controller_ = nullptr;
};

// The script order log: while a create-AI trigger exists, the senders of the
// player's orders post a copy of each record here for the triggers to read.
extern uint8_t ScriptOrderLogEnabled;
void PostOrderToScriptLog(const uint8_t* record, uint32_t size);
