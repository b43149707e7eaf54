/*
 * Console commands that show and steer the level's mission script. The listing commands print the
 * script manager's expressions, callbacks and trigger records and the named manual triggers;
 * others set a manual trigger or switch debug drawing. The wait commands check their arguments,
 * build or fetch a trigger and pass it to WaitOn, which schedules OnMoveDone on the level's
 * default script. When the trigger holds, the manager calls OnMoveDone, which writes to the log
 * rather than the console and ends the wait. The commands exist once RegisterScriptConsoleCommands
 * has run, while the callback is registered earlier, during static initialisation.
 */
#include "script/script_console.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "ai/ai_manager.h"
#include "ai/ai_team.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/level_triggers.h"
#include "script/manual_trigger.h"
#include "script/move_done_triggers.h"
#include "script/npc/default_script.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "script/script_callback.h"
#include "script/script_registries.h"
#include "script/script_wait_console.h"
#include "world/console_name_hash.h"
#include "world/core.h"

namespace {

// Answers "?" for a type without a known name, so the result can go straight to a %s.
const char* ClassName(uint32_t type_hash) {
  const char* name = ExpressionClassName(type_hash);
  return name != nullptr ? name : "?";
}

void ListExpressions(CConsole& console, uint32_t) {
  const CScriptManager& manager = CScriptManager::Get();
  const auto& expressions = manager.Expressions();
  console.Print("%zu expressions, %zu active, %zu event expressions", expressions.size(),
                manager.ActiveExpressions().size(), manager.EventExpressions().size());
  for (size_t i = 0; i < expressions.size(); ++i) {
    // The leading number is only the place in the manager's list; the id after it is the object's
    // own.
    const CExpression* e = expressions[i];
    console.Print("%3zu id %u %s value %d active %d latched %d evaluated %d refs %d watchers %d", i,
                  CSerializable::GetId(e), ClassName(e->GetType()), e->GetValue() ? 1 : 0,
                  e->IsActive() ? 1 : 0, e->IsLatched() ? 1 : 0, e->IsEvaluated() ? 1 : 0, e->RefCount(),
                  e->WatcherCount());
  }
}

void ListManualTriggers(CConsole& console, uint32_t) {
  console.Print("%d named manual triggers", CManualTrigger::NamedCount());
  CManualTrigger::ForEachNamed([&console](const CManualTrigger& trigger) {
    console.Print("0x%08X value %d active %d latched %d unit %u", trigger.NameHash(),
                  trigger.GetValue() ? 1 : 0, trigger.IsActive() ? 1 : 0, trigger.IsLatched() ? 1 : 0,
                  trigger.ExtraWord());
  });
}

void ListCallbacks(CConsole& console, uint32_t) {
  const CScriptManager& manager = CScriptManager::Get();
  console.Print("%zu pending callbacks", manager.PendingCallbackCount());
  // Cancelled records can still appear, since they stay in the list until the step that unlinks
  // them. The script id comes from the binding itself, so it is printed even when that script is
  // gone.
  for (const CPendingCallback* record : manager.PendingCallbacks()) {
    const CScriptCallback* callback = record->bound.Callback();
    console.Print("%s on script %d: delay %g elapsed %g new %d cancelled %d",
                  callback != nullptr && callback->name != nullptr ? callback->name : "?",
                  record->bound.ScriptId(), static_cast<double>(record->delay),
                  static_cast<double>(record->elapsed), record->is_new, record->cancelled);
  }
}

// The level's trigger records: name, kind, and the value of the built
// trigger ("-" while none is built).
void ListTriggers(CConsole& console, uint32_t) {
  const CScriptManager& manager = CScriptManager::Get();
  console.Print("%zu level triggers", manager.Triggers().size());
  for (const auto& record : manager.Triggers()) {
    // A box record is told by its class; the other kinds are named from Kind().
    const auto* box = dynamic_cast<const CLevelBoxRecord*>(record.get());
    const char* kind = box != nullptr ? "Box" : LevelTriggerKindName(record->Kind());
    // Reads the cached trigger instead of calling GetTrigger, which would build a missing one:
    // listing must not change what the level has built.
    CExpression* built = record->cached;
    char value[48] = "-";
    if (built != nullptr)
      std::snprintf(value, sizeof value, "%d (%s)", built->GetValue() ? 1 : 0, ClassName(built->GetType()));
    // The units the trigger found at its last evaluation.
    std::string units;
    // Only a built trigger can have a unit list, and it may still answer null; both cases leave
    // the text empty and print as "none".
    if (CList<CCore*>* found = built != nullptr ? built->GetUnitList() : nullptr) {
      for (const CCore* core : *found) {
        // A blank, "0x" and eight digits make 11 characters, 12 with the terminator, so 16 bytes
        // are enough. A null entry prints as 0x00000000.
        char id[16];
        std::snprintf(id, sizeof id, " 0x%08X", core != nullptr ? core->entity_id : 0u);
        units += id;
      }
    }
    // May be null when the manager knows only the hash; the line then drops both the name and the
    // blank before it.
    const char* name = manager.TriggerNameOf(record->GetName());
    console.Print("0x%08X%s%s %s subject 0x%08X value %s units:%s", record->GetName(), name != nullptr ? " " : "",
                  name != nullptr ? name : "", kind != nullptr ? kind : "?", record->Subject(), value,
                  units.empty() ? " none" : units.c_str());
  }
}

void SetTrigger(CConsole& console, uint32_t) {
  std::string name;
  if (!console.GetArgString(1, name)) {
    console.Print("usage: Trigger.Set NAME [VALUE]");
    return;
  }
  bool value = true;
  // The count includes the command itself: "Trigger.Set NAME" counts 2 and keeps the default true,
  // and a third word supplies the value.
  if (console.GetArgCount() > 2) console.GetArgBool(2, value);
  const uint32_t hash = ConsoleNameHash(name);
  // A level's "Manual" record makes its trigger when first asked for.
  if (CManualTrigger::FindByName(hash) == nullptr) CScriptManager::Get().GetTrigger(hash);
  if (CManualTrigger::SetByName(hash, value, 0)) {
    console.Print("manual trigger %s (0x%08X) set to %s", name.c_str(), hash, value ? "true" : "false");
  } else {
    console.Print("no manual trigger named %s (0x%08X)", name.c_str(), hash);
  }
}

void DrawBoxes(CConsole& console, uint32_t) {
  // Starts from the opposite of the current state, so the command without an argument toggles; an
  // argument of 0 or 1 replaces that choice.
  bool on = !CScriptManager::Get().draw_boxes;
  if (console.GetArgCount() > 1) console.GetArgBool(1, on);
  CScriptManager::Get().draw_boxes = on;
  console.Print("trigger boxes %s", on ? "drawn" : "not drawn");
}

// Toggles in the same way as DrawBoxes, but also logs the new state.
void DrawPaths(CConsole& console, uint32_t) {
  CScriptManager& manager = CScriptManager::Get();
  bool on = !manager.draw_paths;
  if (console.GetArgCount() > 1) console.GetArgBool(1, on);
  manager.draw_paths = on;
  console.Print("waypoint paths %s", on ? "drawn" : "not drawn");
  LOG_INFO(logcat::kScript, "Script.DrawPaths: waypoint paths %s", on ? "drawn" : "not drawn");
}

// The level script's answer to a move-done trigger it waits on: logs what
// the trigger holds, once.
bool OnMoveDone(CScript* script) {
  // A callback receives only its script, so the trigger that set it off has to be asked from the
  // manager. Its class then decides what can be logged; a trigger of neither move class is logged
  // by class name alone.
  const CExpression* fired = CScriptManager::Get().GetFiringExpression();
  if (const auto* formation = dynamic_cast<const CAIMoveFormationDoneTrigger*>(fired)) {
    const Vector3 at = formation->GetVectorA();
    LOG_INFO("script", "script %d: team 0x%08X stands in formation at (%g, %g, %g)%s",
             script != nullptr ? script->ScriptId() : -1, formation->TeamName(), static_cast<double>(at.x),
             static_cast<double>(at.y), static_cast<double>(at.z),
             formation->Received() ? ", its move is done" : "");
  } else if (const auto* move = dynamic_cast<const CAIMoveActionDoneTrigger*>(fired)) {
    const Vector3 at = move->GetVectorA();
    LOG_INFO("script", "script %d: move done (kind %u) at (%g, %g, %g)", script != nullptr ? script->ScriptId() : -1,
             move->LastMessage().kind, static_cast<double>(at.x), static_cast<double>(at.y),
             static_cast<double>(at.z));
  } else if (fired != nullptr) {
    LOG_INFO("script", "script %d: the %s it waited on is true", script != nullptr ? script->ScriptId() : -1,
             fired->GetClassName());
  }
  // False removes the record. With true it would stay scheduled and could log again while the
  // trigger holds.
  return false;
}
// Registered by hand because OnMoveDone is a free function, not a member the macro could wrap. No
// class test is given, so the record accepts any script.
const uint32_t kOnMoveDoneCallback = RegisterScriptCallback(OnMoveDone, "CScript::OnMoveDone");

// Schedules the level script's move-done answer on the trigger.
void WaitOn(CConsole& console, const CTrigger& trigger, const char* what) {
  // The level script is looked up on each command, as it belongs to the current level. The
  // scheduled record takes its own reference on the trigger, so the caller's CTrigger may go out
  // of scope afterwards. A missing script and a refused schedule end in the same message.
  CDefaultScript* script = CDefaultScript::Find();
  if (script == nullptr || script->ScheduleCallback(kOnMoveDoneCallback, trigger, 0.0f) == nullptr) {
    console.Print("no level script to wait on %s", what);
    return;
  }
  console.Print("script %d waits on %s", script->ScriptId(), what);
}

// Script.WaitMoveDone TEAM [KIND]: a move of the team (of the kind, 0 any) ends.
void WaitMoveDone(CConsole& console, uint32_t) {
  std::string team;
  int kind = 0;
  // KIND may be left out, but one that is given has to parse. Negative values are refused before
  // the cast to unsigned, where -1 would become 4294967295.
  if (!console.GetArgString(1, team) || (console.GetArgCount() > 2 && !console.GetArgInt(2, kind)) || kind < 0) {
    console.Print("usage: Script.WaitMoveDone TEAM [KIND]");
    return;
  }
  WaitOn(console, CAIMoveActionDoneTrigger::Create(ConsoleNameHash(team), static_cast<uint32_t>(kind)),
         "the team's move");
}

// Script.WaitTrigger NAME: the level script waits on the level trigger of the
// name (which is built now and evaluated every step while it waits).
void WaitTrigger(CConsole& console, uint32_t) {
  std::string name;
  if (!console.GetArgString(1, name)) {
    console.Print("usage: Script.WaitTrigger NAME");
    return;
  }
  const CTrigger trigger = CScriptManager::Get().GetTrigger(ConsoleNameHash(name));
  // Tested before WaitOn so that a name which yields no condition gets its own message instead of
  // the one about the level script.
  if (trigger.IsEmpty()) {
    console.Print("no level trigger named %s builds a condition", name.c_str());
    return;
  }
  WaitOn(console, trigger, "the level trigger");
}

// Script.WaitFormation TEAM X Y Z [RADIUS]: the team stands in formation there.
void WaitFormation(CConsole& console, uint32_t) {
  std::string team;
  Vector3 at{0.0f, 0.0f, 0.0f};
  float radius = 1.0f;
  // The command, TEAM and the three coordinates make a count of 5, so a sixth word is the radius.
  // The test is written as !(radius >= 0) because a NaN fails every comparison and would pass
  // "radius < 0"; the isfinite calls turn away infinities.
  if (!console.GetArgString(1, team) || !console.GetArgFloat(2, at.x) || !console.GetArgFloat(3, at.y) ||
      !console.GetArgFloat(4, at.z) || (console.GetArgCount() > 5 && !console.GetArgFloat(5, radius)) ||
      !(radius >= 0.0f) || !std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z) ||
      !std::isfinite(radius)) {
    console.Print("usage: Script.WaitFormation TEAM X Y Z [RADIUS]");
    return;
  }
  const uint32_t hash = ConsoleNameHash(team);
  // Checked before the trigger is created, so an unknown team ends here and no wait is scheduled
  // for it.
  if (CAIManager::Get().FindTeamByName(hash) == nullptr) {
    console.Print("no fire team named %s", team.c_str());
    return;
  }
  // The trigger takes the squared radius: RADIUS 3 is passed as 9, and the default 1 stays 1.
  CTrigger trigger = CAIMoveFormationDoneTrigger::Create(at, hash, radius * radius);
  // The cast needs no check because Create has just made this type. The pointer is borrowed, and
  // `trigger` keeps the object alive through the loop.
  const auto* formation = static_cast<const CAIMoveFormationDoneTrigger*>(trigger.Get());
  for (int member = 0; member < CAIMoveFormationDoneTrigger::kMembers; ++member) {
    const Vector3& point = formation->MemberPoint(member);
    // Prints the slot number from kMemberSlots, not the loop index, with the script and the point
    // the trigger holds for that member, so the expected places are known before the wait starts.
    console.Print("slot %d: script %d at (%g, %g, %g)", CAIMoveFormationDoneTrigger::kMemberSlots[member],
                  formation->MemberScriptId(member), static_cast<double>(point.x), static_cast<double>(point.y),
                  static_cast<double>(point.z));
  }
  WaitOn(console, trigger, "the team's formation");
}

}  // namespace

// The usage texts here are repeated in the handlers' own usage messages, so a change to a
// command's arguments has to be made in both places.
void RegisterScriptConsoleCommands() {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Script.Expressions", "lists the mission script's expressions", console,
                            ListExpressions);
  CConsole::RegisterCommand("Script.ManualTriggers", "lists the named manual triggers", console,
                            ListManualTriggers);
  CConsole::RegisterCommand("Script.Callbacks", "lists the pending member callbacks", console, ListCallbacks);
  CConsole::RegisterCommand("Script.Triggers", "lists the level's trigger records and their values", console,
                            ListTriggers);
  CConsole::RegisterCommand("Script.DrawBoxes", "draws the level's trigger boxes: Script.DrawBoxes [0|1]",
                            console, DrawBoxes);
  CConsole::RegisterCommand("Script.DrawPaths", "draws the level's waypoint paths: Script.DrawPaths [0|1]", console,
                            DrawPaths);
  CConsole::RegisterCommand("Script.WaitMoveDone",
                            "the level script waits for a team's move to end: Script.WaitMoveDone TEAM [KIND]",
                            console, WaitMoveDone);
  CConsole::RegisterCommand("Script.WaitTrigger", "the level script waits on a level trigger: Script.WaitTrigger NAME",
                            console, WaitTrigger);
  CConsole::RegisterCommand("Script.WaitFormation",
                            "the level script waits for a team to stand in formation at a point: "
                            "Script.WaitFormation TEAM X Y Z [RADIUS]",
                            console, WaitFormation);
  CConsole::RegisterCommand("Trigger.Set", "sets a manual trigger by name: Trigger.Set NAME [VALUE]", console,
                            SetTrigger);
  // Brings in the wait command declared in script_wait_console.h, so a caller needs just this one
  // function.
  RegisterScriptWaitConsoleCommand();
}
