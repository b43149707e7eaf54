// Debug-console commands of the unit scripts.
//
//   Script.Units     lists the level's unit scripts: script id, type, name,
//                    control mode, enabled state, actor, position and look
//   Script.Aid ID    starts the aid countdown of the unit script of the id;
//                    its reminders and its end show in the log at game time
#include <string>

#include "ai/ai_actor.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "script/npc/entity_script.h"
#include "script/npc/human_script.h"
#include "script/script_manager.h"

namespace {

void ListUnitScripts(CConsole& console, uint32_t) {
  int count = 0;
  for (CScript* script : CScriptManager::Get().Scripts()) {
    const auto* unit = dynamic_cast<const CEntityScript*>(script);
    if (unit == nullptr) continue;
    ++count;
    const Vector3 p = unit->GetPosition();
    const Vector3 look = unit->GetLookDirection();
    const uint32_t actor = unit->GetActor() != nullptr ? CSerializable::GetId(unit->GetActor()) : 0;
    console.Print(
        "unit script %d: %s name %08X, control mode %d, %s, actor %u, position (%.2f, %.2f, %.2f), look "
        "(%.2f, %.2f, %.2f)",
        unit->ScriptId(), unit->GetClassName(), unit->NameHash(), unit->GetControlMode(),
        unit->IsEnabled() ? "enabled" : "disabled", actor, p.x, p.y, p.z, look.x, look.y, look.z);
  }
  console.Print("%d unit scripts", count);
}

void StartAid(CConsole& console, uint32_t) {
  int id = -1;
  if (console.GetArgCount() < 2 || !console.GetArgInt(1, id)) {
    console.Print("usage: Script.Aid ID");
    return;
  }
  auto* script = dynamic_cast<CHumanScript*>(SendUnitQueryEvent(id));
  if (script == nullptr) {
    console.Print("Script.Aid: script id %d names no human unit script", id);
    return;
  }
  script->StartAidCountdown();
  console.Print("Script.Aid: aid countdown of unit script %d started", id);
}

[[maybe_unused]] const bool g_unit_script_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Script.Units",
                            "lists the unit scripts: id, type, name, control mode, actor, position and look",
                            console, &ListUnitScripts);
  CConsole::RegisterCommand("Script.Aid", "starts the aid countdown of a unit script: Script.Aid ID", console,
                            &StartAid);
  return true;
}();

}  // namespace
