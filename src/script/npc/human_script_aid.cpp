// The aid countdown of a wounded soldier: six member callbacks of the human
// script on triggers; the first outcome (picked up, treated, out of time)
// cancels all six. The pending callbacks are the countdown's whole state, so
// it survives a save through the script manager's share.
#include "core/debug/log.h"
#include "rules/side_relations.h"
#include "script/npc/default_script.h"
#include "script/npc/human_script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/timer_trigger.h"
#include "script/unit_triggers.h"
#include "world/core.h"

// Starts, times and ends the wait of a wounded unit for help. StartAidCountdown draws one time,
// derives the reminder times from it and hands the callbacks to the script manager. The reminders
// just log, while the three outcome handlers share CancelAidCallbacks and clear the pending
// callbacks before two of them tell the default script what became of the unit.
SCRIPT_MEMBER_CALLBACK(CHumanScript, OnAided);
SCRIPT_MEMBER_CALLBACK(CHumanScript, OnTreated);
SCRIPT_MEMBER_CALLBACK(CHumanScript, OnNoAid);
SCRIPT_MEMBER_CALLBACK(CHumanScript, OnInjuredReminder1);
SCRIPT_MEMBER_CALLBACK(CHumanScript, OnInjuredReminder2);
SCRIPT_MEMBER_CALLBACK(CHumanScript, OnInjuredReminder3);

float CHumanScript::DrawAidTime() { return CSideRelations::Get().DrawSecureTime(); }

void CHumanScript::StartAidCountdown() {
  ScheduleCallback(kOnAidedCallback, CPickUpTrigger::Create(ScriptId()), 0.0f);
  CAIActor* actor = GetActor();
  // Without an actor the trigger is created on a null core, and the timers below still run.
  ScheduleCallback(kOnTreatedCallback,
                   CCasevacTrigger::Create(actor != nullptr ? FindCoreOfActor(actor) : nullptr), 0.0f);
  // Drawn once and kept, so that the reminders and the deadline are parts of the same time. With t
  // = 60 the reminders come at 15, 24 and 42 s and the deadline at 60 s.
  const float t = DrawAidTime();
  const float q1 = 0.25f * t;
  const float q2 = 0.4f * t;
  const float q3 = 0.7f * t;
  ScheduleCallback(kOnInjuredReminder1Callback, CTimerTrigger::Create(q1, false, true, false), 0.0f);
  ScheduleCallback(kOnInjuredReminder2Callback, CTimerTrigger::Create(q2, false, true, false), 0.0f);
  ScheduleCallback(kOnInjuredReminder3Callback, CTimerTrigger::Create(q3, false, true, false), 0.0f);
  ScheduleCallback(kOnNoAidCallback, CTimerTrigger::Create(t, false, false, false), 0.0f);
  LOG_INFO("script", "unit script %d: aid countdown of %.2f s (reminders at %.2f, %.2f, %.2f s)", ScriptId(),
           t, q1, q2, q3);
}

void CHumanScript::CancelAidCallbacks() {
  CScriptManager& manager = CScriptManager::Get();
  // This list must match what StartAidCountdown schedules; a callback missing here would stay
  // pending after the outcome. It also names the callback that is running.
  for (uint32_t hash : {kOnAidedCallback, kOnTreatedCallback, kOnInjuredReminder1Callback,
                        kOnInjuredReminder2Callback, kOnInjuredReminder3Callback, kOnNoAidCallback})
    manager.CancelCallback(this, hash, true);
}

// Unlike the other two outcomes, a pick-up leaves the default script's records alone.
bool CHumanScript::OnAided() {
  LOG_INFO("script", "unit script %d: picked up, the aid countdown ends", ScriptId());
  CancelAidCallbacks();
  return false;
}

bool CHumanScript::OnTreated() {
  LOG_INFO("script", "unit script %d: treated, the aid countdown ends", ScriptId());
  CancelAidCallbacks();
  if (CDefaultScript* script = CDefaultScript::Find()) script->RemoveCasualty(this);
  return false;
}

bool CHumanScript::OnNoAid() {
  LOG_INFO("script", "unit script %d: no aid in time, the unit counts as dead", ScriptId());
  CancelAidCallbacks();
  // Without a default script the countdown still ends, but the death is recorded nowhere here.
  if (CDefaultScript* script = CDefaultScript::Find()) script->AddDeadUnit(this);
  return false;
}

// Cancels nothing, so the later reminders and the deadline stay pending.
bool CHumanScript::OnInjuredReminder1() {
  LOG_INFO("script", "unit script %d: first reminder, the unit still waits for aid", ScriptId());
  return false;
}

bool CHumanScript::OnInjuredReminder2() {
  LOG_INFO("script", "unit script %d: second reminder, the unit still waits for aid", ScriptId());
  return false;
}

bool CHumanScript::OnInjuredReminder3() {
  LOG_INFO("script", "unit script %d: third reminder, the unit still waits for aid", ScriptId());
  return false;
}
