#pragma once
// The base of the mission behaviours that take a vehicle over: it finds the
// vehicle by name, takes it over from the vehicle's script and from the
// behaviour that drove it before, enables the vehicle's script while it is
// active and lets go when the vehicle is down.
#include <cstdint>

#include "script/npc/behaviour/behavior.h"

class CVehicleScript;

class CBehaviorVehicle : public CBehavior {
 public:
  static const uint32_t kOnDownCallbackCallback;

  const char* GetClassName() const override { return "CBehaviorVehicle"; }
  // CBehavior's; the value passes add whether it took over, then whether a
  // vehicle core is set and its entity id.
  void Serialize(CBitStream& stream, int pass) override;
  // "Unit" after CBehavior's keys.
  void ReadParam(const char* key, const char* value) override;
  // Activated again and the vehicle taken over anew.
  void Restart() override;
  // The take-over (once), then the vehicle's script enabled with the down
  // callback armed, or disabled with false.
  void Activate(bool on) override;
  // Looks the vehicle up; true when found.
  bool OnActivate() override;
  // Cancels this behaviour's callbacks and the vehicle's actions.
  void ReleaseUnit() override;
  void SetUnitCore(CCore* core) override { vehicle_core_ = core; }
  // The vehicle is down: the behaviour lets go; dropped. Derived behaviours
  // may do more (reached through the registered name).
  virtual bool OnDownCallback();

  // Hands the vehicle to the vehicle behaviour of the id: false for an id
  // that names no vehicle behaviour (another kind is logged with this
  // record's name and ignored), or without a vehicle to hand over.
  bool HandOverToScript(int32_t script_id);
  bool HandOver(int32_t script_id) { return HandOverToScript(script_id); }
  // The vehicle's script when the core is a vehicle with a script; null
  // otherwise (the vehicle steps are left out).
  CVehicleScript* VehicleScript() const;
  uint32_t UnitName() const { return unit_; }

  CCore* VehicleCore() const { return vehicle_core_; }
  bool TookOver() const { return took_over_ != 0; }

 private:
  CCore* vehicle_core_ = nullptr;
  uint8_t took_over_ = 0;
  uint32_t unit_ = 0;
};
