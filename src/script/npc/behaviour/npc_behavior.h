#pragma once
// The base of the mission behaviours that take one named unit over and
// drive it directly: it finds the unit by name, spawns it when it does not
// exist yet, waits until it is active, takes it over from the unit's NPC
// script and from the behaviour that drove it before, and can re-create its
// activation when a "react" trigger fires.
#include <cstdint>

#include "script/npc/behaviour/behavior.h"
#include "script/trigger.h"

class CEntityScript;

class CNPCBehavior : public CBehavior {
 public:
  static const uint32_t kActivateCallback;
  static const uint32_t kOnRecreateCallback;

  const char* GetClassName() const override { return "CNPCBehavior"; }
  // CBehavior's; the unit's core by entity id in the reference passes, three
  // bits (took over, invincible, reactivation) in the value passes.
  void Serialize(CBitStream& stream, int pass) override;
  // The readiness condition it waited on (still held once the activation
  // ran).
  std::vector<CTrigger*> HeldConditions() override { return {&readiness_}; }
  // "Unit" (looked up at once), "ReactTrigger", "Reactivation",
  // "Invincible" after CBehavior's keys.
  void ReadParam(const char* key, const char* value) override;
  // After a load: the unit of a behaviour that took it over and still
  // drives it (not released) gets its "Invincible" back; the character
  // does not save it.
  void OnAfterLoad() override;
  // The gates; when enabling, the unit is looked up again when needed and
  // the activation scheduled on its readiness (ANDed with the trigger list
  // under "UseTrigger") after the delay.
  void OnEnabledChanged(bool enabled) override;
  // The take-over (once), then the unit's script enabled, or with false a
  // spawned core handed back to the spawn manager.
  void Activate(bool on) override;
  // Looks the unit up.
  bool OnActivate() override;
  // Activated again, the take-over to be made anew once the unit is ready.
  void Restart() override;
  // Cancels this behaviour's callbacks and the unit's actions, then
  // disables this behaviour.
  void ReleaseUnit() override;
  void SetUnitCore(CCore* core) override { unit_core_ = core; }

  // Member callbacks.
  bool OnActivationCallback();
  bool OnRecreate();

  CCore* UnitCore() const { return unit_core_; }
  uint32_t Unit() const { return unit_; }
  bool TookOver() const { return took_over_ != 0; }
  bool Invincible() const { return invincible_ != 0; }
  void SetInvincibleFlag(bool on) { invincible_ = on ? 1 : 0; }

 private:
  // The core's script when the core is script-controlled (control kind 1 or
  // 2); null, with a log line, otherwise.
  CEntityScript* ScriptOfUnit() const;
  void ScheduleOnReadiness();

  CCore* unit_core_ = nullptr;
  CTrigger readiness_;
  uint32_t react_trigger_ = 0;
  uint8_t reactivation_ = 0;
  uint8_t invincible_ = 0;
  uint8_t took_over_ = 0;
  uint32_t unit_ = 0;
};

// Starts the script of the id: a behaviour restarts (true), any other script
// activates (false); false for an id that names no script.
bool StartScriptById(int32_t script_id);
