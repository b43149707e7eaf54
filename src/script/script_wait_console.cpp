#include "script/script_wait_console.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "ai/ai_actor.h"
#include "characters/soldier.h"
#include "script/boarding_triggers.h"
#include "script/casevac_point_triggers.h"
#include "script/cinematic_triggers.h"
#include "script/cursor_direction_triggers.h"
#include "script/explosion_trigger.h"
#include "script/grenade_thrown_trigger.h"
#include "script/manual_trigger.h"
#include "script/npc/default_script.h"
#include "script/player_interface_triggers.h"
#include "script/player_team_triggers.h"
#include "script/script.h"
#include "script/script_callback.h"
#include "script/script_console.h"
#include "script/script_manager.h"
#include "script/spawning_done_trigger.h"
#include "script/training_exit_trigger.h"
#include "script/unit_trigger_refs.h"
#include "script/unit_triggers.h"
#include "script/unsafe_grenade_trigger.h"
#include "world/console_name_hash.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// The arguments after MANUAL and CLASS.
struct WaitArguments {
  CConsole& console;
  int first;
  int Count() const { return console.GetArgCount() - first; }
  bool Float(int index, float& out) const {
    return index < Count() && console.GetArgFloat(first + index, out) && std::isfinite(out);
  }
  bool Int(int index, int& out) const { return index < Count() && console.GetArgInt(first + index, out); }
  bool Name(int index, uint32_t& out) const {
    std::string text;
    if (index >= Count() || !console.GetArgString(first + index, text)) return false;
    out = ConsoleNameHash(text);
    return true;
  }
  // A unit of the level by name.
  const CCore* Unit(int index) const {
    uint32_t hash = 0;
    return Name(index, hash) ? FindUnitCore(hash) : nullptr;
  }
};

// Builds the class's trigger from the arguments; empty for arguments it cannot take.
using WaitBuilder = CTrigger (*)(const WaitArguments& args);

CTrigger BuildExplosion(const WaitArguments& args) {
  int kind = CExplosionTrigger::kAnyKind;
  Vector3 at{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  if (args.Count() >= 4 && args.Float(0, at.x) && args.Float(1, at.y) && args.Float(2, at.z) &&
      args.Float(3, radius)) {
    if (args.Count() > 4 && (!args.Int(4, kind) || kind < 0 || kind > CExplosionTrigger::kAnyKind)) return CTrigger();
    return CExplosionTrigger::CreateAtPoint(at, radius, kind);
  }
  const CCore* unit = args.Unit(0);
  if (unit == nullptr || !args.Float(1, radius)) return CTrigger();
  if (args.Count() > 2 && (!args.Int(2, kind) || kind < 0 || kind > CExplosionTrigger::kAnyKind)) return CTrigger();
  return CExplosionTrigger::CreateForUnitFrom(unit, radius, kind, nullptr);
}

CTrigger BuildSpawningDone(const WaitArguments& args) {
  const CCore* unit = args.Unit(0);
  return unit != nullptr ? CSpawningDoneTrigger::CreateForCore(unit) : CTrigger();
}

CTrigger BuildCasevac(const WaitArguments& args) {
  const CCore* unit = args.Unit(0);
  return unit != nullptr ? CCasevacTrigger::Create(unit) : CTrigger();
}

CTrigger BuildPickUp(const WaitArguments& args) {
  int script_id = -1;
  return args.Int(0, script_id) && script_id >= 0 ? CPickUpTrigger::Create(script_id) : CTrigger();
}

CTrigger BuildCurrentTeam(const WaitArguments& args) {
  uint32_t team = 0;
  if (args.Count() > 0 && !args.Name(0, team)) return CTrigger();
  return CCurrentTeamTrigger::Create(team);
}

CTrigger BuildCameraFocus(const WaitArguments& args) {
  uint32_t team = 0;
  return args.Name(0, team) ? CCameraFocusTrigger::Create(team) : CTrigger();
}

CTrigger BuildIssueCommand(const WaitArguments& args) {
  int command = 0;
  int refused = 0;
  uint32_t team = 0;
  if (!args.Int(0, command) || command < 0 || command > static_cast<int>(CScriptManager::kRefusedLockIndex))
    return CTrigger();
  if (args.Count() > 1 && !args.Name(1, team)) return CTrigger();
  if (args.Count() > 2 && !args.Int(2, refused)) return CTrigger();
  return CIssueCommandTrigger::Create(static_cast<uint32_t>(command), team, refused != 0);
}

CTrigger BuildGrenadeDestination(const WaitArguments& args) {
  uint32_t box = 0;
  return args.Name(0, box) ? CGrenadeDestinationTrigger::Create(box) : CTrigger();
}

CTrigger BuildEquipped(const WaitArguments& args) {
  const CCore* unit = args.Unit(0);
  uint32_t weapon = 0;
  return unit != nullptr && args.Name(1, weapon) ? CEquippedTrigger::Create(unit, weapon) : CTrigger();
}

// The soldier (character) of a unit named by the argument, or null.
const CSoldier* UnitSoldier(const WaitArguments& args, int index) {
  const CCore* unit = args.Unit(index);
  const CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr ? dynamic_cast<const CSoldier*>(actor->GetUnit()) : nullptr;
}

CTrigger BuildHumveeEnter(const WaitArguments& args) {
  const CSoldier* soldier = UnitSoldier(args, 0);
  int mode = 0;
  if (soldier == nullptr || (args.Count() > 1 && !args.Int(1, mode))) return CTrigger();
  return CHumveeEnterTrigger::Create(soldier, mode != 0);
}

CTrigger BuildM923Exit(const WaitArguments& args) {
  const CSoldier* soldier = UnitSoldier(args, 0);
  return soldier != nullptr ? CM923ExitTrigger::Create(soldier) : CTrigger();
}

CTrigger BuildCursorLocator(const WaitArguments& args) {
  uint32_t point = 0;
  int region_kind = CCursorLocatorTrigger::kAnyRegion;
  float radius = 1.0f;
  if (!args.Name(0, point) || FindScriptPoint(point) == nullptr) return CTrigger();
  if (args.Count() > 1 && !args.Int(1, region_kind)) return CTrigger();
  if (args.Count() > 2 && (!args.Float(2, radius) || radius < 0.0f)) return CTrigger();
  return CCursorLocatorTrigger::CreateByName(point, region_kind, radius);
}

// X Y Z [MIN_COS]: a point, and a cosine from -1 to 1 (0 by default).
template <class Trigger>
CTrigger BuildPointDirection(const WaitArguments& args) {
  Vector3 point{0.0f, 0.0f, 0.0f};
  float min_cos = 0.0f;
  if (!args.Float(0, point.x) || !args.Float(1, point.y) || !args.Float(2, point.z)) return CTrigger();
  if (args.Count() > 3 && (!args.Float(3, min_cos) || min_cos < -1.0f || min_cos > 1.0f)) return CTrigger();
  return Trigger::Create(point, min_cos);
}

// KIND [OFFSET [NX NY NZ]]: the projectile kind, the plane's offset (-1 for
// none) and its normal.
CTrigger BuildGrenadeThrown(const WaitArguments& args) {
  int kind = 0;
  float offset = CAIGrenadeThrownTrigger::kNoPlane;
  Vector3 normal{0.0f, 0.0f, 1.0f};
  if (!args.Int(0, kind) || kind < 0 || kind > 255) return CTrigger();
  if (args.Count() > 1 && !args.Float(1, offset)) return CTrigger();
  if (args.Count() > 2 && (args.Count() != 5 || !args.Float(2, normal.x) || !args.Float(3, normal.y) ||
                           !args.Float(4, normal.z)))
    return CTrigger();
  return CAIGrenadeThrownTrigger::Create(static_cast<uint32_t>(kind), &normal, offset);
}

template <class Trigger>
CTrigger BuildPlain(const WaitArguments& args) {
  return args.Count() == 0 ? Trigger::Create() : CTrigger();
}

template <class Trigger>
CTrigger BuildForEvent(const WaitArguments& args) {
  int id = -1;
  return args.Int(0, id) ? Trigger::Create(id) : CTrigger();
}

struct WaitClass {
  const char* name;
  const char* arguments;
  WaitBuilder build;
};

constexpr WaitClass kWaitClasses[] = {
    {"CExplosionTrigger", "X Y Z RADIUS [KIND] | UNIT RADIUS [KIND]", BuildExplosion},
    {"CSpawningDoneTrigger", "UNIT", BuildSpawningDone},
    {"CCasevacTrigger", "UNIT", BuildCasevac},
    {"CPickUpTrigger", "SCRIPT_ID", BuildPickUp},
    {"CCurrentTeamTrigger", "[TEAM]", BuildCurrentTeam},
    {"CCameraFocusTrigger", "TEAM", BuildCameraFocus},
    {"CIssueCommandTrigger", "LOCK_INDEX [TEAM] [REFUSED]", BuildIssueCommand},
    {"CGrenadeDestinationTrigger", "BOX", BuildGrenadeDestination},
    {"CEquippedTrigger", "UNIT WEAPON", BuildEquipped},
    {"CCinematicTrigger", "EVENT_ID", BuildForEvent<CCinematicTrigger>},
    {"CCinematicLoadedTrigger", "EVENT_ID", BuildForEvent<CCinematicLoadedTrigger>},
    {"CBordersActiveTrigger", "", BuildPlain<CBordersActiveTrigger>},
    {"CFadingTrigger", "", BuildPlain<CFadingTrigger>},
    {"CEventCameraMovingTrigger", "", BuildPlain<CEventCameraMovingTrigger>},
    {"CFireSectorCursorTrigger", "", BuildPlain<CFireSectorCursorTrigger>},
    {"CM203CursorTrigger", "", BuildPlain<CM203CursorTrigger>},
    {"CGrenadeCursorTrigger", "", BuildPlain<CGrenadeCursorTrigger>},
    {"CMovementCursorActiveTrigger", "", BuildPlain<CMovementCursorActiveTrigger>},
    {"CGPSTrigger", "", BuildPlain<CGPSTrigger>},
    {"CSoldierModeTrigger", "", BuildPlain<CSoldierModeTrigger>},
    {"CUnsafeGrenadeTrigger", "", BuildPlain<CUnsafeGrenadeTrigger>},
    {"CTrainingExitTrigger", "", BuildPlain<CTrainingExitTrigger>},
    {"CHumveeEnterTrigger", "UNIT [MODE]", BuildHumveeEnter},
    {"CM923ExitTrigger", "UNIT", BuildM923Exit},
    {"CCursorLocatorTrigger", "POINT [REGION_KIND] [RADIUS]", BuildCursorLocator},
    {"CCameraDirectionTrigger", "X Y Z [MIN_COS]", BuildPointDirection<CCameraDirectionTrigger>},
    {"CFireSectorTargetTrigger", "X Y Z [MIN_COS]", BuildPointDirection<CFireSectorTargetTrigger>},
    {"CAIGrenadeThrownTrigger", "KIND [OFFSET [NX NY NZ]]", BuildGrenadeThrown},
    {"CCASEVACFreeTrigger", "POINT_ID", BuildForEvent<CCASEVACFreeTrigger>},
    {"CCASEVACWoundedTrigger", "POINT_ID", BuildForEvent<CCASEVACWoundedTrigger>},
};

const WaitClass* FindWaitClass(const std::string& name) {
  for (const WaitClass& entry : kWaitClasses)
    if (name == entry.name) return &entry;
  return nullptr;
}

// Expression id -> the manual trigger it sets. An entry is replaced when its
// id is waited on again and dropped when it fires.
std::vector<std::pair<uint32_t, uint32_t>>& Waits() {
  static std::vector<std::pair<uint32_t, uint32_t>> waits;
  return waits;
}

bool OnWaitedTrigger(CScript* script) {
  const CExpression* fired = CScriptManager::Get().GetFiringExpression();
  if (fired == nullptr) return false;
  const uint32_t id = CSerializable::GetId(fired);
  const uint32_t manual = ScriptWaitManualFor(id);
  std::erase_if(Waits(), [id](const auto& entry) { return entry.first == id; });
  if (manual == 0) return false;
  const bool set = CManualTrigger::SetByName(manual, true, 0);
  LOG_INFO(logcat::kScript, "script %d: the %s waited on is true: manual trigger 0x%08X %s",
           script != nullptr ? script->ScriptId() : -1, fired->GetClassName(), manual,
           set ? "set" : "not found");
  return false;
}
const uint32_t kOnWaitedCallback = RegisterScriptCallback(OnWaitedTrigger, "CScript::OnWaitedTrigger");

void Wait(CConsole& console, uint32_t) {
  std::string manual_name;
  std::string class_name;
  if (!console.GetArgString(1, manual_name) || !console.GetArgString(2, class_name)) {
    console.Print("usage: Script.Wait MANUAL CLASS [ARGUMENTS]; the classes:");
    for (const WaitClass& entry : kWaitClasses) console.Print("  %s %s", entry.name, entry.arguments);
    return;
  }
  const WaitClass* entry = FindWaitClass(class_name);
  if (entry == nullptr) {
    console.Print("Script.Wait: no trigger class %s to wait on", class_name.c_str());
    return;
  }
  const uint32_t manual = ConsoleNameHash(manual_name);
  // A level's "Manual" record makes its trigger when first asked for.
  if (CManualTrigger::FindByName(manual) == nullptr) CScriptManager::Get().GetTrigger(manual);
  if (CManualTrigger::FindByName(manual) == nullptr) {
    console.Print("Script.Wait: no manual trigger named %s", manual_name.c_str());
    return;
  }
  const CTrigger trigger = entry->build(WaitArguments{console, 3});
  if (trigger.IsEmpty()) {
    console.Print("usage: Script.Wait MANUAL %s %s", entry->name, entry->arguments);
    return;
  }
  CDefaultScript* script = CDefaultScript::Find();
  if (script == nullptr || script->ScheduleCallback(kOnWaitedCallback, trigger, 0.0f) == nullptr) {
    console.Print("Script.Wait: no level script to wait on %s", entry->name);
    return;
  }
  const uint32_t id = CSerializable::GetId(trigger.Get());
  std::erase_if(Waits(), [id](const auto& waited) { return waited.first == id; });
  Waits().emplace_back(id, manual);
  console.Print("script %d waits on %s to set %s", script->ScriptId(), entry->name, manual_name.c_str());
}

}  // namespace

uint32_t ScriptWaitManualFor(uint32_t expression_id) {
  for (const auto& [id, manual] : Waits())
    if (id == expression_id) return manual;
  return 0;
}

void RegisterScriptWaitConsoleCommand() {
  CConsole::RegisterCommand("Script.Wait",
                            "the level script waits on a trigger of a class and sets a manual trigger when it is "
                            "true: Script.Wait MANUAL CLASS [ARGUMENTS]",
                            CConsole::Get(), Wait);
}
