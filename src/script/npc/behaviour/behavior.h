#pragma once
// The behaviour base: every behaviour a mission script creates from a
// behaviour record of the level derives from CBehavior. It reads the nine
// parameters every behaviour understands, holds the difficulty and cheat
// gates and the trigger list that decides when it activates, schedules its
// activation after the delay and re-arms after its work is done.
//
// Every wait is a pending callback of the script manager, saved by name, so
// the behaviour saves only whether it is activated.
#include <cstdint>
#include <string>

#include "core/containers/list.h"
#include "script/behaviour_params.h"
#include "script/script.h"
#include "script/trigger.h"

class CCore;

// The difficulty and cheat gates of a script: false when "Easy" is off at
// difficulty 0, "Hard" is off at difficulty 1 or 2, or "Cheat" is on while
// the script manager's cheat flag is clear.
bool PassesScriptGates(bool easy, bool hard, bool cheat);

class CBehavior : public CScript {
 public:
  static const uint32_t kOnActivateCallbackCallback;
  static const uint32_t kOnDoneWaitingCallback;
  static const uint32_t kOnReactivateCallback;

  CBehavior() = default;
  ~CBehavior() override;

  const char* GetClassName() const override { return "CBehavior"; }
  CBehavior* AsBehavior() override { return this; }
  // CScript's; pass 4 writes whether it is activated, pass 5 reads it; a
  // set bit runs OnActivate again once the whole snapshot is read (the
  // script manager's post-load list).
  void Serialize(CBitStream& stream, int pass) override;
  // The post-load list's second step: OnActivate, when the loaded activated
  // bit asks for it (once). False when it did not.
  bool RerunLoadedActivation();

  // "UseTrigger", "Trigger"/"TriggerList", "ActivateDelay", "Easy", "Hard",
  // "Cheat", "Reactivate", "ReactivateTime" (keys in any case); other keys
  // are left to the derived classes, which call this first.
  void ReadParam(const char* key, const char* value) override;
  // The gates, then (when enabled) the activation is scheduled on the
  // trigger list (or the always-true trigger) after the delay. Disabling
  // cancels nothing.
  void OnEnabledChanged(bool enabled) override;
  // Stores the state; on runs OnActivate (again, when already activated).
  void Activate(bool on) override;
  // The name the behaviour kinds' records use for Done.
  bool Finish() { return Done(); }
  // The behaviour's work; true here.
  virtual bool OnActivate() { return true; }
  // Called by a derived behaviour when its work is over: with "Reactivate",
  // a trigger list and "UseTrigger" the behaviour waits its re-arm time,
  // then for the list to turn false, then activates again. True.
  virtual bool Done();
  // A behaviour that drives a unit lets go of it (the next driver took it
  // over, or the unit's script took it back); nothing here.
  virtual void ReleaseUnit() {}
  // The unit the NPC script hands over; nothing here.
  virtual void SetUnitCore(CCore*) {}
  // One line for the console: the kind's target, mode and cycle state;
  // empty here.
  virtual std::string DescribeState() const { return {}; }

  // Member callbacks.
  bool OnActivateCallback();
  bool OnDoneWaiting();
  bool OnReactivate();

  // The easy, hard and cheat gates against the difficulty and the cheat flag.
  bool PassesGates() const;
  // The trigger of the list (an empty list: a trigger already true).
  CTrigger BuildListTrigger() const;

  bool IsActivated() const { return activated_ != 0; }
  bool UsesTrigger() const { return use_trigger_ != 0; }
  float ActivateDelay() const { return activate_delay_; }
  const CList<uint32_t>& TriggerNames() const { return triggers_.names; }
  const CList<uint8_t>& TriggerFlags() const { return triggers_.flags; }
  bool Easy() const { return easy_ != 0; }
  bool Hard() const { return hard_ != 0; }
  bool Cheat() const { return cheat_ != 0; }
  bool Reactivates() const { return reactivate_ != 0; }
  float ReactivateTime() const { return reactivate_time_; }

 protected:
  void SetActivated(bool on) { activated_ = on ? 1 : 0; }
  // A kind that re-arms by default sets it at its creation; the record's
  // "Reactivate" still decides.
  void SetReactivates(bool on) { reactivate_ = on ? 1 : 0; }
  // Derived classes that want to be deactivated when re-arming set it.
  uint8_t deactivate_on_rearm_ = 0;

 private:
  uint8_t activated_ = 0;
  // A loaded activated bit whose OnActivate waits for the post-load list.
  uint8_t rerun_after_load_ = 0;
  uint8_t use_trigger_ = 0;
  float activate_delay_ = 0.0f;
  BehaviourTriggerList triggers_;
  uint8_t easy_ = 1;
  uint8_t hard_ = 1;
  uint8_t cheat_ = 0;
  uint8_t reactivate_ = 0;
  float reactivate_time_ = 0.0f;
};
