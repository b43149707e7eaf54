#pragma once
// CNPCPickup ("[CPickupDescriptor]"): a soldier picks up (carries) the
// soldier of another script, optionally carries him to a named level point
// and drops him there, then starts a script. Each step waits for the AI
// action of the one before to end, or for the unit to be idle:
//   OnPickup      the pickup action on the target script's soldier; with
//                 "Drop" OnMoveToDrop follows, else OnFinished
//   OnMoveToDrop  the walk to "Location"; OnDrop once idle
//   OnDrop        the drop action on the carried soldier; OnFinished
//   OnFinished    "FinishedScript" started
// It saves what CNPCBehavior saves.
#include <cstdint>

#include "script/npc/behaviour/npc_behavior.h"

class CNPCPickup final : public CNPCBehavior {
 public:
  static const uint32_t kOnPickupCallback;
  static const uint32_t kOnMoveToDropCallback;
  static const uint32_t kOnDropCallback;
  static const uint32_t kOnFinishedCallback;

  const char* GetClassName() const override { return "CNPCBehavior"; }
  void ReadParam(const char* key, const char* value) override;
  // The unit looked up again; true.
  bool OnActivate() override;
  // CNPCBehavior's; then OnPickup ("Pickup") or OnMoveToDrop ("Drop") once
  // the unit is idle.
  void Activate(bool on) override;

  virtual bool OnPickup();
  virtual bool OnMoveToDrop();
  virtual bool OnDrop();
  virtual bool OnFinished();

  bool Picks() const { return pickup_ != 0; }
  bool Drops() const { return drop_ != 0; }
  uint32_t Target() const { return target_; }
  uint32_t Location() const { return location_; }

 private:
  uint8_t pickup_ = 0;
  uint32_t target_ = 0;
  uint8_t drop_ = 0;
  uint32_t location_ = 0;
  uint32_t finished_script_ = 0;
};
