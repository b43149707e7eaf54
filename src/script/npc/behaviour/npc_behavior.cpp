/*
 * Brings a named unit under a behaviour's control in stages. Enabling schedules an activation
 * callback on the unit's readiness; that callback either activates the behaviour or first starts
 * the unit's spawn and waits again. Activate then takes the unit's script from its previous
 * behaviour and enables it. The flag took_over_ keeps the take-over from being repeated, and
 * Restart and OnRecreate clear it to have it made anew. The unit's core may be null at each stage,
 * so each stage checks it.
 */
#include "script/npc/behaviour/npc_behavior.h"

#include <strings.h>

#include <vector>

#include "ai/ai_actor.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/npc/entity_script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/unit_state_triggers.h"
#include "world/core.h"
#include "world/world_services.h"

// Registered by hand because the name differs from the method's. Pending callbacks are saved by
// name, so changing the string would break the link to waits in existing saves. A script of
// another class yields false.
const uint32_t CNPCBehavior::kActivateCallback = RegisterScriptCallback(
    [](CScript* script) -> bool {
      auto* self = dynamic_cast<CNPCBehavior*>(script);
      return self != nullptr && self->OnActivationCallback();
    },
    "CNPCBehavior::Activate");
SCRIPT_MEMBER_CALLBACK(CNPCBehavior, OnRecreate);

namespace {

bool KeyIs(const char* key, const char* name) { return ParamKeyIs(key, name); }

// Control kinds whose core carries a script a behaviour can take over.
bool IsScriptControlled(const CCore* core) { return core->control_kind == 1 || core->control_kind == 2; }

}  // namespace

// The unit travels as an id, 0 standing for no unit, and is looked up again in pass 3. The three
// flags must be read in the order they were written.
void CNPCBehavior::Serialize(CBitStream& stream, int pass) {
  CBehavior::Serialize(stream, pass);
  if (pass == 2) {
    stream.WriteBits(unit_core_ != nullptr ? unit_core_->entity_id : 0, 32);
  } else if (pass == 3) {
    unit_core_ = CSpawnManager::Get().FindCore(stream.ReadBits(32));
  } else if (pass == 4) {
    stream.WriteBool(took_over_ != 0);
    stream.WriteBool(invincible_ != 0);
    stream.WriteBool(reactivation_ != 0);
  } else if (pass == 5) {
    took_over_ = stream.ReadBool() ? 1 : 0;
    invincible_ = stream.ReadBool() ? 1 : 0;
    reactivation_ = stream.ReadBool() ? 1 : 0;
  }
}

void CNPCBehavior::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  if (key == nullptr || value == nullptr) return;
  std::vector<char> line(value, value + std::char_traits<char>::length(value) + 1);
  char* cursor = line.data();
  if (KeyIs(key, "Unit")) {
    unit_ = ScriptReadHashToken(cursor);
    unit_core_ = CSpawnManager::Get().FindCore(unit_);
  } else if (KeyIs(key, "ReactTrigger")) {
    react_trigger_ = ScriptReadHashToken(cursor);
  } else if (KeyIs(key, "Reactivation")) {
    reactivation_ = ScriptReadIntToken(cursor) != 0 ? 1 : 0;
  } else if (KeyIs(key, "Invincible")) {
    invincible_ = ScriptReadIntToken(cursor) != 0 ? 1 : 0;
  }
}

// Relies on the core found in pass 3 and the flags read in pass 5, so it must run after both. A
// cleared flag is applied too, making the character vulnerable.
void CNPCBehavior::OnAfterLoad() {
  // A behaviour another one took the unit from was released (disabled).
  if (took_over_ == 0 || !IsEnabled() || unit_core_ == nullptr || !IsScriptControlled(unit_core_)) return;
  CHuman* character = unit_core_->GetHuman();
  if (unit_core_->script == nullptr || character == nullptr) return;
  character->SetInvincible(invincible_ != 0);
}

// Null without a log line when there is no unit; a script-controlled core may also have a null
// script, so callers test the result.
CEntityScript* CNPCBehavior::ScriptOfUnit() const {
  if (unit_core_ == nullptr) return nullptr;
  if (!IsScriptControlled(unit_core_)) {
    LOG_WARN("script", "behaviour %08X: unit %08X (control kind %u) has no script to take over", NameHash(),
             unit_core_->entity_id, unit_core_->control_kind);
    return nullptr;
  }
  return unit_core_->script;
}

void CNPCBehavior::OnEnabledChanged(bool enabled) {
  if (!PassesGates() || !enabled) return;
  if (unit_core_ == nullptr) unit_core_ = CSpawnManager::Get().FindCore(unit_);
  if (unit_core_ == nullptr) {
    LOG_WARN("script", "behaviour %08X (%s): its Unit %08X names no unit of the level; it stays idle", NameHash(),
             GetClassName(), unit_);
    return;
  }
  // A unit that has spawned before is waited for until it is active. One with a spawn count of 0
  // gets a trigger that is already true, since waiting for it would hold back the very callback
  // that starts its spawn.
  CTrigger ready = unit_core_->spawn_count > 0 ? CCoreActiveTrigger::Create(unit_core_, false)
                                               : CManualTrigger::Create(true, true, 0);
  if (UsesTrigger()) ready = CTrigger(MakeAndExpression(BuildListTrigger(), ready));
  // Held while the behaviour lives: a saved level finds it again under the
  // id it had when the level loaded.
  readiness_ = ready;
  ScheduleCallback(kActivateCallback, ready, ActivateDelay());
}

bool CNPCBehavior::OnActivationCallback() {
  if (unit_core_ == nullptr) return false;
  if (unit_core_->GetAISoldier() != nullptr) {
    Activate(true);
    return false;
  }
  // Reached without an AI soldier. With a spawn count of 0 and no spawn under way, the spawn is
  // started and this callback is scheduled again; its next run finds the soldier and activates. In
  // the other cases no second spawn is started and the callback is dropped.
  if (unit_core_->spawn_count > 0 || unit_core_->spawning != 0) return false;
  SendSpawnStartEvent(unit_core_);
  ScheduleCallback(kActivateCallback, CCoreActiveTrigger::Create(unit_core_, false), 0.0f);
  return false;
}

bool CNPCBehavior::OnActivate() {
  unit_core_ = CSpawnManager::Get().FindCore(unit_);
  return true;
}

void CNPCBehavior::Activate(bool on) {
  // Runs once per take-over and also records the activated state. Unlike the later steps it needs
  // only a core to count as done: took_over_ is set even when the unit has no script.
  if (took_over_ == 0) {
    SetActivated(on);
    if (on) OnActivate();
    if (CEntityScript* script = ScriptOfUnit()) {
      if (CAIActor* actor = script->GetActor()) actor->CancelActions(true, nullptr, false, 0, 1);
      // A restarted behaviour that still drives the unit does not let go of
      // it first.
      CBehavior* previous = script->GetBehavior();
      if (previous != nullptr && previous != this) previous->ReleaseUnit();
      script->SetBehavior(this);
    }
    if (unit_core_ != nullptr) took_over_ = 1;
  }
  if (reactivation_ != 0)
    ScheduleCallback(kOnRecreateCallback, CScriptManager::Get().GetTrigger(react_trigger_), 0.0f);
  if (unit_core_ == nullptr) return;
  // Returns here so that the script of a unit just despawned is not enabled below.
  if (!on && unit_core_->spawn_state == CCore::kSpawned) {
    CSpawnManager::Get().DespawnCore(unit_core_);
    return;
  }
  if (CEntityScript* script = ScriptOfUnit()) {
    script->SetEnabled(true);
    if (CHuman* character = unit_core_->GetHuman()) {
      character->SetInvincible(invincible_ != 0);
      LOG_DEBUG("script", "behaviour %08X: unit %08X %s", NameHash(), unit_core_->entity_id,
                invincible_ != 0 ? "invincible" : "vulnerable");
    }
  }
}

void CNPCBehavior::Restart() {
  SetActivated(true);
  took_over_ = 0;
  // An activation still pending from before is cancelled, so the restart does not activate twice.
  // The new one waits only for the unit to be active: gates, trigger list and ActivateDelay are
  // not consulted.
  CScriptManager::Get().CancelCallback(this, kActivateCallback, true);
  if (unit_core_ == nullptr) unit_core_ = CSpawnManager::Get().FindCore(unit_);
  if (unit_core_ == nullptr) return;
  ScheduleCallback(kActivateCallback, CCoreActiveTrigger::Create(unit_core_, false), 0.0f);
}

// The flag took_over_ stays set, so a released behaviour is told from a driving one by being
// disabled.
void CNPCBehavior::ReleaseUnit() {
  CScriptManager::Get().CancelEntriesFor(this);
  if (CEntityScript* script = ScriptOfUnit()) {
    if (CAIActor* actor = script->GetActor()) actor->CancelActions(true, nullptr, false, 0, 1);
  }
  SetEnabled(false);
}

// While the behaviour is enabled, true keeps the callback waiting. Once it is disabled, the
// activation goes through the gates and the readiness wait again, and the cleared flag makes
// Activate repeat the whole take-over.
bool CNPCBehavior::OnRecreate() {
  if (IsEnabled()) return true;
  took_over_ = 0;
  OnEnabledChanged(true);
  return false;
}

// A false result does not tell a plain script that was started from an id that names none.
bool StartScriptById(int32_t script_id) {
  if (!ScriptIdIsValid(script_id)) return false;
  CScript* script = CScript::FromId(script_id);
  if (script == nullptr) return false;
  if (script->AsBehavior() != nullptr) {
    script->Restart();
    return true;
  }
  script->Activate(true);
  return false;
}
