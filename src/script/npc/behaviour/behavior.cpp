/*
 * Runs a script's cycle of waiting, activating and re-arming through callbacks scheduled with a
 * trigger and a delay. Enabling schedules OnActivateCallback, which leads through Activate to
 * OnActivate. When re-arming is asked for, Done goes on, after an optional timer, to
 * OnDoneWaiting, which waits for the trigger list to turn false, and then to OnReactivate, which
 * schedules the activation again.
 */
#include "script/npc/behaviour/behavior.h"

#include "core/serial/bit_stream.h"
#include "rules/side_relations.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/timer_trigger.h"

SCRIPT_MEMBER_CALLBACK(CBehavior, OnActivateCallback);
SCRIPT_MEMBER_CALLBACK(CBehavior, OnDoneWaiting);
SCRIPT_MEMBER_CALLBACK(CBehavior, OnReactivate);

namespace {

// The civilians' behaviours schedule their activation under their own name.
[[maybe_unused]] const uint32_t kCivOnActivateCallback = RegisterScriptCallback(
    [](CScript* script) -> bool {
      CBehavior* self = script != nullptr ? script->AsBehavior() : nullptr;
      return self != nullptr && self->OnActivateCallback();
    },
    "CCivBehavior::OnActivateCallback");

}  // namespace

CBehavior::~CBehavior() { triggers_.Clear(); }

void CBehavior::Serialize(CBitStream& stream, int pass) {
  CScript::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBool(activated_ != 0);
  } else if (pass == 5) {
    activated_ = stream.ReadBool() ? 1 : 0;
    rerun_after_load_ = activated_;
  }
}

bool CBehavior::RerunLoadedActivation() {
  if (rerun_after_load_ == 0) return false;
  // Cleared before OnActivate runs, so a further call, even one made from inside it, answers false
  // and does not activate twice for one load.
  rerun_after_load_ = 0;
  OnActivate();
  return true;
}

void CBehavior::ReadParam(const char* key, const char* value) {
  // Trigger and TriggerList both feed triggers_, so either key can be used.
  static const ParamKey<CBehavior> kKeys[] = {
      {"UseTrigger", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CBehavior, use_trigger_)},
      {"Trigger", ParamKind::kTriggerEntry, BEHAVIOUR_PARAM(CBehavior, triggers_)},
      {"TriggerList", ParamKind::kTriggerEntry, BEHAVIOUR_PARAM(CBehavior, triggers_)},
      {"ActivateDelay", ParamKind::kFloat, BEHAVIOUR_PARAM(CBehavior, activate_delay_)},
      {"Easy", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CBehavior, easy_)},
      {"Hard", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CBehavior, hard_)},
      {"Cheat", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CBehavior, cheat_)},
      {"Reactivate", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CBehavior, reactivate_)},
      {"ReactivateTime", ParamKind::kFloat, BEHAVIOUR_PARAM(CBehavior, reactivate_time_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool PassesScriptGates(bool easy, bool hard, bool cheat) {
  const int32_t difficulty = CSideRelations::Get().difficulty;
  // The easy and hard flags admit difficulties, while cheat adds a demand. With easy set and hard
  // clear, medium is refused; with cheat set, a cheatFlag of 0 refuses whatever the difficulty.
  if (!easy && difficulty == CSideRelations::kEasy) return false;
  if (!hard && (difficulty == CSideRelations::kMedium || difficulty == CSideRelations::kHard)) return false;
  if (cheat && CScriptManager::Get().cheatFlag == 0) return false;
  return true;
}

bool CBehavior::PassesGates() const { return PassesScriptGates(easy_ != 0, hard_ != 0, cheat_ != 0); }

CTrigger CBehavior::BuildListTrigger() const { return triggers_.Build(NameHash()); }

void CBehavior::OnEnabledChanged(bool enabled) {
  // The gates are asked only on enabling; OnReactivate does not ask them again. Disabling
  // schedules nothing and withdraws nothing here.
  if (!PassesGates() || !enabled) return;
  const CTrigger trigger = use_trigger_ != 0 ? BuildListTrigger() : CManualTrigger::GetAlwaysTrue();
  ScheduleCallback(kOnActivateCallbackCallback, trigger, activate_delay_);
}

void CBehavior::Activate(bool on) {
  activated_ = on ? 1 : 0;
  if (on) OnActivate();
}

bool CBehavior::Done() {
  // Re-arming waits for the list to turn false and then true again, so without a list in use there
  // is nothing to wait for.
  if (reactivate_ == 0 || use_trigger_ == 0 || triggers_.Empty()) return true;
  if (reactivate_time_ == 0.0f) {
    OnDoneWaiting();
    return true;
  }
  // The re-arm waits for the timer itself to be due.
  ScheduleCallback(kOnDoneWaitingCallback, CTimerTrigger::Create(reactivate_time_, false, true, false), 0.0f);
  return true;
}

bool CBehavior::OnActivateCallback() {
  Activate(true);
  return false;
}

bool CBehavior::OnDoneWaiting() {
  // Without this wait for the opposite, a list that is still true would activate the behaviour
  // again straight away.
  ScheduleCallback(kOnReactivateCallback, CTrigger(MakeNotExpression(BuildListTrigger())), 0.0f);
  return false;
}

bool CBehavior::OnReactivate() {
  // If this is skipped, activated_ stays 1 during the new wait, and a save made then has
  // OnActivate rerun after the load.
  if (deactivate_on_rearm_ != 0) Activate(false);
  ScheduleCallback(kOnActivateCallbackCallback, BuildListTrigger(), activate_delay_);
  return false;
}
