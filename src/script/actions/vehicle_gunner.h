#pragma once
// CVehicleGunner ("[CVehicleGunnerDescriptor]"): a soldier climbs onto the
// gun of a named vehicle (or is put there at once with "EnterInstant" 1),
// fires from it along the vehicle's nose, and bails out by the vehicle
// kind's exit locator when the exit trigger fires; the climb-off sets the
// gotten-out trigger. Saves nothing of its own: the waits are the script
// manager's pending callbacks, the exit trigger is found again by name.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/math_types.h"
#include "script/npc/behaviour/npc_combat_behavior.h"
#include "script/trigger.h"

class CAIVehicle;
class CVehicle;

class CVehicleGunner final : public CNPCCombatBehavior {
 public:
  static const uint32_t kOnManGunCallback;
  static const uint32_t kOnFireCallback;
  static const uint32_t kOnBailCallback;
  static const uint32_t kOnGottenOutCallback;
  // The soldier's second-flags bit of a soldier at a vehicle gun, and the
  // first-flags bit the gunner clears on activation.
  static constexpr uint32_t kAtVehicleGun = 0x400;
  static constexpr uint32_t kClearedOnActivate = 0x20;
  // The aim: this far along the vehicle's nose from its raised position.
  static constexpr float kAimRaise = 2.0f;
  static constexpr float kAimReach = 3.0f;
  static constexpr float kFireSector = 0.9f;

  // The climb-on and bail-out locators of a vehicle kind (its name hash);
  // 0 for a kind without a gun seat the gunner knows.
  struct Locators {
    uint32_t climb_on = 0;
    uint32_t bail_out = 0;
  };
  static Locators LocatorsOfKind(uint32_t kind_hash);
  // The name of the done trigger of the climb: the behaviour's name hash
  // continued over "DoneTrigger".
  static uint32_t DoneTriggerName(uint32_t behaviour_name_hash);
  // Where the gunner aims from a vehicle at `position` (its AI position,
  // before the raise) whose world matrix's first axis is `axis`.
  static Vector3 AimPoint(const Vector3& position, const Vector3& axis);

  const char* GetClassName() const override { return "CVehicleGunner"; }
  // CNPCCombatBehavior's keys, then "Vehicle", "EnterInstant",
  // "ExitTrigger", "GottenOutTrigger".
  void ReadParam(const char* key, const char* value) override;
  // CNPCCombatBehavior's, then bit 0x20 of the soldier's first flags cleared.
  bool OnActivate() override;
  // CNPCCombatBehavior's, then (with a unit) the climb.
  void Activate(bool on) override;
  std::vector<CTrigger*> HeldConditions() override { return {&exit_trigger_}; }
  std::string DescribeState() const override;

  // The climb, or the mount at once with "EnterInstant" 1; nothing for a
  // unit that is no usable AI soldier.
  void GetIn();
  // Each answers false (removed once run).
  bool OnManGun();
  bool OnFire();
  bool OnBail();
  bool OnGottenOut();

  uint32_t VehicleName() const { return vehicle_; }
  bool EnterInstant() const { return enter_instant_ != 0; }
  uint32_t ExitTriggerName() const { return exit_trigger_name_; }
  uint32_t GottenOutTriggerName() const { return gotten_out_name_; }
  const CTrigger& ExitTrigger() const { return exit_trigger_; }
  // What the gunner did, for the console and the tests.
  uint32_t climbs = 0;
  uint32_t mounts = 0;
  uint32_t shots = 0;
  uint32_t bails = 0;

 private:
  CAIVehicle* FindAIVehicle() const;
  CVehicle* FindVehicle() const;
  uint32_t VehicleKind() const;

  uint32_t vehicle_ = 0;
  uint8_t enter_instant_ = 0;
  uint32_t exit_trigger_name_ = 0;
  uint32_t gotten_out_name_ = 0;
  CTrigger exit_trigger_;
};
