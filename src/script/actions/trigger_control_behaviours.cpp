/*
 * Runs script behaviours that wait on triggers or change them, by scheduling callbacks on the
 * script manager. CTriggerDuration keeps two waits at once, one on the watched state and one on
 * its opposite; the second moves start_time_ and the first measures from it. CEdgeRestarter runs a
 * chain with one wait at a time: condition false, condition true, an optional delay, then the
 * action, which starts the chain again unless "Once" is set. Its two subclasses supply the
 * callback ids and what is done to a target. CChangeCounter waits on nothing and does its work
 * inside Activate.
 */
#include "script/actions/trigger_control_behaviours.h"

#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "script/actions/behaviour_lookups.h"
#include "script/actions/trigger_making_behaviours.h"
#include "script/expression.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/npc/entity_script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/timer_trigger.h"

REGISTER_SCRIPT_DESCRIPTOR(CTriggerDuration, "[CTriggerDurationDescriptor]")
SCRIPT_MEMBER_CALLBACK(CTriggerDuration, OnIncrement);
SCRIPT_MEMBER_CALLBACK(CTriggerDuration, OnReset);
REGISTER_SCRIPT_DESCRIPTOR(CResetTrigger, "[CResetTriggerDescriptor]")
SCRIPT_MEMBER_CALLBACK(CResetTrigger, OnAgain);
SCRIPT_MEMBER_CALLBACK(CResetTrigger, OnReset);
SCRIPT_MEMBER_CALLBACK(CResetTrigger, OnSetActive);
REGISTER_SCRIPT_DESCRIPTOR(CReactivate, "[CReactivateDescriptor]")
SCRIPT_MEMBER_CALLBACK(CReactivate, OnAgain);
SCRIPT_MEMBER_CALLBACK(CReactivate, OnReactivate);
SCRIPT_MEMBER_CALLBACK(CReactivate, OnSetActive);
// No callback is registered for this kind, as its change happens directly in Activate.
REGISTER_SCRIPT_DESCRIPTOR(CChangeCounter, "[CChangeCounterDescriptor]")

// --- CTriggerDuration --------------------------------------------------------------

CTriggerDuration::~CTriggerDuration() = default;

void CTriggerDuration::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CTriggerDuration> kKeys[] = {
      {"WatchTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CTriggerDuration, watch_name_)},
      {"SetTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CTriggerDuration, set_name_)},
      {"IsTrue", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CTriggerDuration, is_true_)},
      {"Duration", ParamKind::kFloat, BEHAVIOUR_PARAM(CTriggerDuration, duration_)},
      {"Update", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CTriggerDuration, update_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CTriggerDuration::OnActivate() {
  // After a load the activation runs again; the flag lets the restored start time survive that one
  // run. It is cleared here, so the next activation starts from -1 as usual.
  if (loaded_start_ != 0) {
    loaded_start_ = 0;
    return true;
  }
  start_time_ = -1.0f;
  return true;
}

void CTriggerDuration::Activate(bool on) {
  SetActivated(on);
  if (on) OnActivate();
  // Runs after OnActivate and for both flags, so watch_ follows the name even when the behaviour
  // is switched off.
  ReplaceHeldTrigger(watch_, CScriptManager::Get().GetTrigger(watch_name_));
  if (!on) return;
  // A watch trigger that names nothing has no opposite: nothing is timed.
  if (watch_.IsEmpty()) {
    LOG_WARN(logcat::kScript, "trigger duration 0x%08X: its watch trigger 0x%08X names no trigger; it times nothing",
             NameHash(), watch_name_);
    return;
  }
  // Exactly one of the two waits can hold at a time. With "IsTrue" set, OnIncrement waits on the
  // trigger and OnReset on its negation; without it they swap. OnAfterLoad relies on this pairing.
  const CTrigger opposite(MakeNotExpression(watch_));
  ScheduleCallback(kOnIncrementCallback, is_true_ != 0 ? watch_ : opposite, 0.0f);
  ScheduleCallback(kOnResetCallback, is_true_ != 0 ? opposite : watch_, 0.0f);
  LOG_INFO(logcat::kScript, "trigger duration 0x%08X: times 0x%08X %s for %.2f s, sets 0x%08X", NameHash(),
           watch_name_, is_true_ != 0 ? "true" : "false", static_cast<double>(duration_), set_name_);
}

bool CTriggerDuration::OnIncrement() {
  // The test is strict. If OnReset last ran at 12.0 and the duration is 3.0, a call at 15.0 writes
  // nothing and the first call after it writes true.
  if (ScriptGameTime() - start_time_ > duration_) {
    if (update_ == 0) LOG_INFO(logcat::kScript, "trigger duration 0x%08X writes true to 0x%08X", NameHash(), set_name_);
    CManualTrigger::SetByName(set_name_, true, 0);
    if (update_ == 0) {
      // Drops the OnReset wait as well, which would otherwise go on moving the start time after
      // the work is done. With "Update" both waits stay and the set trigger follows the watched
      // state.
      CScriptManager::Get().CancelEntriesFor(this);
      return false;
    }
  }
  return true;
}

bool CTriggerDuration::OnReset() {
  if (update_ != 0) CManualTrigger::SetByName(set_name_, false, 0);
  // While the watched state does not hold this keeps pulling the start time up to now, so the
  // duration counts one unbroken stretch and earlier stretches do not add up.
  start_time_ = ScriptGameTime();
  return true;
}

void CTriggerDuration::Serialize(CBitStream& stream, int pass) {
  CBehavior::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteFloat(start_time_);
  } else if (pass == 5) {
    // Needs the 32 bits of the float to be left. The sum is made in 64 bits so that it cannot
    // wrap; on a short stream neither the start time nor the flag changes.
    if (uint64_t{stream.GetPosition()} + 32 > stream.GetSize()) return NoteScriptLoadFault("a trigger duration");
    start_time_ = stream.ReadFloat();
    loaded_start_ = 1;
  }
}

void CTriggerDuration::OnAfterLoad() {
  const bool on_true = is_true_ != 0;
  // The last argument says whether the pending callback waits on the negation of the watch
  // trigger, matching Activate: with "IsTrue" set it is false for OnIncrement and true for
  // OnReset. If neither wait is found, the name is looked up again below.
  if (IsActivated() && AdoptPendingTrigger(*this, kOnIncrementCallback, watch_, !on_true)) return;
  if (IsActivated() && AdoptPendingTrigger(*this, kOnResetCallback, watch_, on_true)) return;
  watch_ = CScriptManager::Get().GetTrigger(watch_name_);
}

// --- CResetTrigger and CReactivate -------------------------------------------------

CEdgeRestarter::~CEdgeRestarter() {
  triggers_.Clear();
  targets_.Clear();
}

void CEdgeRestarter::ReadParam(const char* key, const char* value) {
  static const ParamKey<CEdgeRestarter> kKeys[] = {
      {"Trigger", ParamKind::kTriggerEntry, BEHAVIOUR_PARAM(CEdgeRestarter, triggers_)},
      {"GenericString", ParamKind::kHashList, BEHAVIOUR_PARAM(CEdgeRestarter, targets_)},
      {"Once", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CEdgeRestarter, once_)},
      {"ReactivateDelay", ParamKind::kFloat, BEHAVIOUR_PARAM(CEdgeRestarter, delay_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// The flag is not looked at: each call builds the condition anew from the listed triggers.
void CEdgeRestarter::Activate(bool) {
  ReplaceHeldTrigger(condition_, triggers_.Build(NameHash()));
  // A list whose names name no trigger leaves no condition: nothing waits.
  if (condition_.IsEmpty()) {
    LOG_WARN(logcat::kScript, "%s 0x%08X: its condition names no trigger; it acts on nothing", KindLabel(),
             NameHash());
    return;
  }
  LOG_INFO(logcat::kScript, "%s 0x%08X enabled: %d targets%s", KindLabel(), NameHash(), targets_.Count(),
           once_ != 0 ? ", once" : "");
  // Waiting for false first means that a condition already true at this point is no rising edge;
  // it must drop and rise again before anything is acted on.
  OnSetActiveWait();
}

void CEdgeRestarter::OnSetActiveWait() {
  ScheduleCallback(AgainCallback(), CTrigger(MakeNotExpression(condition_)), 0.0f);
}

bool CEdgeRestarter::OnAgain() {
  ScheduleCallback(EdgeCallback(), condition_, 0.0f);
  return false;
}

bool CEdgeRestarter::OnEdge() {
  if (delay_ == 0.0f) return OnSetActive();
  // Nothing watches the condition during the delay, so the targets are acted on even if it turns
  // false meanwhile.
  ScheduleCallback(ActionCallback(), CTimerTrigger::Create(delay_, false, true, false), 0.0f);
  return false;
}

bool CEdgeRestarter::OnSetActive() {
  for (uint32_t target : targets_) ActOn(target);
  // Waits for false again before the next edge, so a condition that stays true acts once and not
  // repeatedly. With "Once" nothing is scheduled and the chain ends.
  if (once_ == 0 && !condition_.IsEmpty()) OnSetActiveWait();
  return false;
}


void CResetTrigger::ActOn(uint32_t target) {
  const CTrigger trigger = CScriptManager::Get().GetTrigger(target);
  CExpression* expression = trigger.Get();
  // A target that names no trigger is passed over without a log line, and the other targets are
  // still handled.
  if (expression == nullptr) return;
  expression->Restart();
  LOG_INFO(logcat::kScript, "reset trigger 0x%08X restarts trigger 0x%08X", NameHash(), target);
}

void CReactivate::ActOn(uint32_t target) {
  CScript* script = CScriptManager::Get().FindScriptByName(target);
  if (script == nullptr) return;
  LOG_INFO(logcat::kScript, "reactivate 0x%08X restarts script 0x%08X", NameHash(), target);
  script->Restart();
}

// --- CChangeCounter ----------------------------------------------------------------

void CChangeCounter::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CChangeCounter> kKeys[] = {
      {"ManualTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CChangeCounter, manual_trigger_)},
      {"TargetCounter", ParamKind::kHash, BEHAVIOUR_PARAM(CChangeCounter, target_)},
      {"Set", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CChangeCounter, set_)},
      {"Value", ParamKind::kInt, BEHAVIOUR_PARAM(CChangeCounter, value_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// The change is made on each call, whatever the flag: without "Set", switching on and then off
// with a "Value" of 2 adds 4 in total.
void CChangeCounter::Activate(bool on) {
  SetActivated(on);
  if (on) OnActivate();
  CScript* script = CScriptManager::Get().FindScriptByName(target_);
  auto* counter = dynamic_cast<CCreateCounterTrigger*>(script);
  // The cast also gives null when no script has the name; that case returns silently, and only a
  // script of another kind is logged.
  if (counter == nullptr) {
    if (script != nullptr)
      LOG_WARN(logcat::kScript, "change counter 0x%08X: script 0x%08X is no counter trigger; nothing changes",
               NameHash(), target_);
    return;
  }
  const int32_t before = counter->Counter();
  // Counts wrap at 32 bits rather than overflow.
  const int32_t after =
      set_ != 0 ? value_ : static_cast<int32_t>(static_cast<uint32_t>(before) + static_cast<uint32_t>(value_));
  // With "Value" 1, a count of 2147483647 becomes -2147483648.
  counter->SetCounter(after);
  LOG_INFO(logcat::kScript, "change counter 0x%08X: counter 0x%08X %d -> %d", NameHash(), target_, before, after);
}
