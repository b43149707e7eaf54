#include "script/npc/behaviour/behavior.h"

#include <strings.h>

#include <vector>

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

bool KeyIs(const char* key, const char* name) { return strcasecmp(key, name) == 0; }

}  // namespace

CBehavior::~CBehavior() {
  trigger_names_.Clear();
  trigger_flags_.Clear();
}

void CBehavior::Serialize(CBitStream& stream, int pass) {
  CScript::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBool(activated_ != 0);
  } else if (pass == 5) {
    activated_ = stream.ReadBool() ? 1 : 0;
    if (activated_ != 0) OnActivate();
  }
}

void CBehavior::ReadParam(const char* key, const char* value) {
  if (key == nullptr || value == nullptr) return;
  // The tokenizer writes into its line: a copy of the value.
  std::vector<char> line(value, value + std::char_traits<char>::length(value) + 1);
  char* cursor = line.data();
  if (KeyIs(key, "UseTrigger")) {
    use_trigger_ = ScriptReadIntToken(cursor) == 1 ? 1 : 0;
  } else if (KeyIs(key, "Trigger") || KeyIs(key, "TriggerList")) {
    ScriptReadTriggerListEntry(cursor, trigger_names_, trigger_flags_);
  } else if (KeyIs(key, "ActivateDelay")) {
    activate_delay_ = ScriptReadFloatToken(cursor);
  } else if (KeyIs(key, "Easy")) {
    easy_ = ScriptReadIntToken(cursor) != 0 ? 1 : 0;
  } else if (KeyIs(key, "Hard")) {
    hard_ = ScriptReadIntToken(cursor) != 0 ? 1 : 0;
  } else if (KeyIs(key, "Cheat")) {
    cheat_ = ScriptReadIntToken(cursor) != 0 ? 1 : 0;
  } else if (KeyIs(key, "Reactivate")) {
    reactivate_ = ScriptReadIntToken(cursor) != 0 ? 1 : 0;
  } else if (KeyIs(key, "ReactivateTime")) {
    reactivate_time_ = ScriptReadFloatToken(cursor);
  }
}

bool CBehavior::PassesGates() const {
  const int32_t difficulty = CSideRelations::Get().difficulty;
  if (easy_ == 0 && difficulty == CSideRelations::kEasy) return false;
  if (hard_ == 0 && (difficulty == CSideRelations::kMedium || difficulty == CSideRelations::kHard))
    return false;
  if (cheat_ != 0 && CScriptManager::Get().cheatFlag == 0) return false;
  return true;
}

CTrigger CBehavior::BuildListTrigger() const {
  bool had_entries = false;
  return BuildTriggerFromList(trigger_names_, trigger_flags_, had_entries);
}

void CBehavior::OnEnabledChanged(bool enabled) {
  if (!PassesGates() || !enabled) return;
  const CTrigger trigger = use_trigger_ != 0 ? BuildListTrigger() : CManualTrigger::GetAlwaysTrue();
  ScheduleCallback(kOnActivateCallbackCallback, trigger, activate_delay_);
}

void CBehavior::Activate(bool on) {
  activated_ = on ? 1 : 0;
  if (on) OnActivate();
}

bool CBehavior::Done() {
  if (reactivate_ == 0 || use_trigger_ == 0 || trigger_names_.IsEmpty()) return true;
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
  ScheduleCallback(kOnReactivateCallback, CTrigger(MakeNotExpression(BuildListTrigger())), 0.0f);
  return false;
}

bool CBehavior::OnReactivate() {
  if (deactivate_on_rearm_ != 0) Activate(false);
  ScheduleCallback(kOnActivateCallbackCallback, BuildListTrigger(), activate_delay_);
  return false;
}
