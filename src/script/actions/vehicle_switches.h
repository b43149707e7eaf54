#pragma once
// Small record kinds that switch a vehicle between kinds of control or
// report its state:
//   CVehicleDisableAutofire  switches the vehicle script's auto-fire off/on
//   CActivateGroupAIVehicle  hands the vehicle back to its own AI (mode 1)
//   CVehicleChange           hands the vehicle to another vehicle behaviour
//                            when its triggers fire (after a delay)
//   CVehicleSetTurret        takes the vehicle over with a turret angle
//   CVehicleDisabled         a plain script that keeps a manual trigger true
//                            exactly while the vehicle is disabled or
//                            destroyed
#include <cstdint>
#include <string>

#include "script/behaviour_params.h"
#include "script/npc/behaviour/behavior_vehicle.h"
#include "script/script.h"
#include "script/trigger.h"

class CVehicleDisableAutofire final : public CBehaviorVehicle {
 public:
  const char* GetClassName() const override { return "CVehicleDisableAutofire"; }
  void ReadParam(const char* key, const char* value) override;
  // Does not take the vehicle over: finds it and sets the armed flag.
  void Activate(bool on) override;
  std::string DescribeState() const override;
  bool Disables() const { return disable_ != 0; }

 private:
  uint8_t disable_ = 0;
};

class CActivateGroupAIVehicle final : public CBehaviorVehicle {
 public:
  static const uint32_t kOnStartCallback;
  ~CActivateGroupAIVehicle() override { own_triggers_.Clear(); }
  const char* GetClassName() const override { return "CActivateGroupAIVehicle"; }
  void ReadParam(const char* key, const char* value) override;
  void Activate(bool on) override;
  std::string DescribeState() const override { return "back to its own AI"; }
  bool OnStart();

 private:
  BehaviourTriggerList own_triggers_;
};

class CVehicleChange final : public CBehaviorVehicle {
 public:
  static const uint32_t kOnChangeCallback;
  ~CVehicleChange() override;
  const char* GetClassName() const override { return "CVehicleChange"; }
  void ReadParam(const char* key, const char* value) override;
  bool OnActivate() override;
  // Does not take the vehicle over: waits on its trigger list.
  void Activate(bool on) override;
  // The list's condition, still held once the change ran.
  std::vector<CTrigger*> HeldConditions() override { return {&change_trigger_}; }
  std::string DescribeState() const override;
  bool OnChange();
  int32_t NewScriptId() const { return new_script_id_; }
  float ChangeDelay() const { return change_delay_; }

 private:
  CCore* unit_core_ = nullptr;
  uint32_t new_script_ = 0;
  int32_t new_script_id_ = -1;
  CTrigger change_trigger_;
  float change_delay_ = 0.0f;
};

class CVehicleSetTurret final : public CBehaviorVehicle {
 public:
  const char* GetClassName() const override { return "CVehicleSetTurret"; }
  void ReadParam(const char* key, const char* value) override;
  std::string DescribeState() const override;
  float Rotation() const { return rotation_; }

 private:
  float rotation_ = 0.0f;
};

class CVehicleDisabled final : public CScript {
 public:
  static const uint32_t kOnUpdateVehicleDisabledCallback;
  ~CVehicleDisabled() override;
  // Saved as a plain script: only the enabled bit.
  const char* GetClassName() const override { return "CScript"; }
  void ReadParam(const char* key, const char* value) override;
  void Activate(bool on) override;
  // The poll condition.
  std::vector<CTrigger*> HeldConditions() override { return {&poll_}; }
  bool OnUpdateVehicleDisabled();
  uint32_t VehicleName() const { return vehicle_name_; }
  uint32_t ManualTrigger() const { return manual_trigger_; }

 private:
  uint32_t vehicle_name_ = 0;
  uint32_t manual_trigger_ = 0;
  CTrigger poll_;
};
