/*
 * Drives a named manual trigger from a condition through a small chain of callbacks. Activate
 * builds the condition and queues OnTrigger, which goes on to OnSetTrigger at once or after the
 * delay, and that writes the value. When the script follows its condition, OnSetTrigger queues
 * OnUnTrigger on the negated condition, and OnUnTrigger queues OnTrigger again, closing the loop.
 * The callbacks and Activate each cancel the script's waiting entries first, so no wait from an
 * earlier stage outlives the step that replaces it.
 */
#include "script/actions/permanent_trigger.h"

#include "core/debug/log.h"
#include "script/actions/behaviour_lookups.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/npc/behaviour/behavior.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"

REGISTER_SCRIPT_DESCRIPTOR(CPermanentTrigger, "[CPermanentTriggerDescriptor]")
SCRIPT_MEMBER_CALLBACK(CPermanentTrigger, OnTrigger);
SCRIPT_MEMBER_CALLBACK(CPermanentTrigger, OnSetTrigger);
SCRIPT_MEMBER_CALLBACK(CPermanentTrigger, OnUnTrigger);

CPermanentTrigger::~CPermanentTrigger() { triggers_.Clear(); }

void CPermanentTrigger::ReadParam(const char* key, const char* value) {
  static const ParamKey<CPermanentTrigger> kKeys[] = {
      {"UseTriggerList", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CPermanentTrigger, use_trigger_list_)},
      {"Set", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CPermanentTrigger, set_)},
      {"Update", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CPermanentTrigger, update_)},
      {"Trigger", ParamKind::kTriggerEntry, BEHAVIOUR_PARAM(CPermanentTrigger, triggers_)},
      {"ManualTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CPermanentTrigger, manual_trigger_)},
      {"Easy", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CPermanentTrigger, easy_)},
      {"Hard", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CPermanentTrigger, hard_)},
      {"Cheat", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CPermanentTrigger, cheat_)},
      {"Toggle", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CPermanentTrigger, toggle_)},
      {"TimeDelay", ParamKind::kFloat, BEHAVIOUR_PARAM(CPermanentTrigger, time_delay_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CPermanentTrigger::PassesGates() const { return PassesScriptGates(easy_ != 0, hard_ != 0, cheat_ != 0); }

CTrigger CPermanentTrigger::BuildCondition() const {
  // Without UseTriggerList the "Trigger" entries are still read into the list but take no part in
  // the condition.
  return use_trigger_list_ != 0 ? triggers_.Build(NameHash()) : CManualTrigger::Create(true, true, 0);
}

void CPermanentTrigger::Activate(bool) {
  // Cancelling comes before the gate check, so enabling the script again at a difficulty its gates
  // refuse still drops the waits left by an earlier activation.
  CScriptManager::Get().CancelEntriesFor(this);
  if (!PassesGates()) return;
  ReplaceHeldTrigger(condition_, BuildCondition());
  // A list whose names name no trigger leaves no condition: the record then
  // waits for nothing and writes nothing.
  if (condition_.IsEmpty()) {
    LOG_WARN(logcat::kScript, "permanent trigger 0x%08X: its condition names no trigger; it writes nothing", NameHash());
    return;
  }
  LOG_INFO(logcat::kScript, "permanent trigger 0x%08X enabled: drives %s (0x%08X)%s%s", NameHash(),
           TriggerLabel(manual_trigger_), manual_trigger_, update_ != 0 ? ", following its condition" : "",
           toggle_ != 0 ? ", toggling" : "");
  ScheduleCallback(kOnTriggerCallback, condition_, 0.0f);
  // Both edges are queued here. If the condition does not hold at activation, the fall can fire
  // first, and OnUnTrigger then writes the opposite value before any rise was seen.
  if (update_ != 0) WaitForFall();
}


void CPermanentTrigger::WaitForFall() {
  ScheduleCallback(kOnUnTriggerCallback, CTrigger(MakeNotExpression(condition_)), 0.0f);
}

void CPermanentTrigger::Write(bool value) const {
  LOG_INFO(logcat::kScript, "permanent trigger 0x%08X writes %s to %s (0x%08X)", NameHash(), value ? "true" : "false",
           TriggerLabel(manual_trigger_), manual_trigger_);
  CManualTrigger::SetByName(manual_trigger_, value, 0);
}

bool CPermanentTrigger::OnTrigger() {
  // This also drops the fall wait queued beside it. With a time delay, a fall during the delay is
  // therefore not acted on until OnSetTrigger queues that wait again.
  CScriptManager::Get().CancelEntriesFor(this);
  if (time_delay_ > 0.0f) {
    ScheduleCallback(kOnSetTriggerCallback, condition_, time_delay_);
    return false;
  }
  return OnSetTrigger();
}

bool CPermanentTrigger::OnSetTrigger() {
  CScriptManager::Get().CancelEntriesFor(this);
  if (toggle_ != 0) {
    bool current = false;
    const bool known = CManualTrigger::GetValueByName(manual_trigger_, current);
    // The new value is stored in set_, so SetValue() reports the last one written. A driven
    // trigger that reads true gives 0; if its value is not known, set_ itself is flipped, 0
    // becoming 1.
    set_ = (known ? !current : set_ == 0) ? 1 : 0;
  }
  Write(set_ != 0);
  if (update_ != 0) WaitForFall();
  return false;
}

bool CPermanentTrigger::OnUnTrigger() {
  CScriptManager::Get().CancelEntriesFor(this);
  // A toggling script skips the write on the fall, so one rise and fall of the condition makes one
  // flip and not two.
  if (toggle_ == 0) Write(set_ == 0);
  ScheduleCallback(kOnTriggerCallback, condition_, 0.0f);
  return false;
}
