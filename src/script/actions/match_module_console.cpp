// Debug-console command of the match modules.
//
//   GameMode.AddModule explosives|capture KEY=VALUE...
//                              a module added and started as the mission
//                              script's module record would add it, from the
//                              record's own keys (GenericString may repeat):
//                              e.g. "GameMode.AddModule explosives
//                              TargetsAtStart=2 TargetsToWin=1
//                              WinningFaction=Allies GenericString=t1"
//   GameMode.Stand NAME AREA [CINEMATIC]
//                              a flag stand for any faction at the centre of
//                              the level's box AREA, taken from inside it
//                              after the pick-up cinematic (one that cannot
//                              play hands the flag over at once)
#include <string>

#include "core/debug/console.h"
#include "script/actions/match_module_behaviours.h"
#include "script/level_triggers.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"
#include "world/console_name_hash.h"
#include "world/flag.h"
#include "world/mode_module.h"

namespace {

// Each KEY=VALUE argument from the index on handed to the record's reader;
// false (the bad argument named) for one without "=".
bool ReadArguments(CConsole& console, CBehavior& record) {
  for (int i = 2; i < console.GetArgCount(); ++i) {
    std::string argument;
    if (!console.GetArgString(i, argument)) return false;
    const size_t equals = argument.find('=');
    if (equals == std::string::npos || equals == 0) {
      console.Print("GameMode.AddModule: %s is no KEY=VALUE", argument.c_str());
      return false;
    }
    record.ReadParam(argument.substr(0, equals).c_str(), argument.substr(equals + 1).c_str());
  }
  return true;
}

void AddModule(CConsole& console, uint32_t) {
  std::string kind;
  if (console.GetArgCount() < 2 || !console.GetArgString(1, kind) || (kind != "explosives" && kind != "capture")) {
    console.Print("usage: GameMode.AddModule explosives|capture KEY=VALUE...");
    return;
  }
  const CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  if (kind == "explosives") {
    CAddModule_Explosives record;
    if (!ReadArguments(console, record)) return;
    record.OnStart();
  } else {
    CAddModule_Capture record;
    if (!ReadArguments(console, record)) return;
    record.OnStart();
  }
  char line[160];
  console.Print("GameMode.AddModule: module %u, %s", registry.ModuleCount() - 1,
                registry.Modules().back()->Describe(line, sizeof line));
}

void AddStand(CConsole& console, uint32_t) {
  std::string name, area, cinematic;
  if (console.GetArgCount() < 3 || !console.GetArgString(1, name) || !console.GetArgString(2, area) ||
      (console.GetArgCount() > 3 && !console.GetArgString(3, cinematic))) {
    console.Print("usage: GameMode.Stand NAME AREA [CINEMATIC]");
    return;
  }
  const uint32_t area_hash = ConsoleNameHash(area);
  const auto* box = dynamic_cast<const CLevelBoxRecord*>(CScriptManager::Get().FindLevelTriggerRecord(area_hash));
  if (box == nullptr) {
    console.Print("GameMode.Stand: the level has no box %s", area.c_str());
    return;
  }
  auto* stand = static_cast<CFlagStand*>(CScriptManager::Get().GameModeRegistry().CreateObject(kModeFlagStand));
  if (stand == nullptr) return;
  stand->name_hash = ConsoleNameHash(name);
  stand->SetPosition(box->Centre());
  stand->SetAreas(area_hash, area_hash);
  if (!cinematic.empty()) stand->pickup_cinematic = ConsoleNameHash(cinematic);
  console.Print("GameMode.Stand: object %d at %s", stand->id, area.c_str());
}

[[maybe_unused]] const bool g_match_module_console_registered = [] {
  CConsole::RegisterCommand("GameMode.Stand", "GameMode.Stand NAME AREA [CINEMATIC]: a flag stand in the box", CConsole::Get(),
                            &AddStand);
  CConsole::RegisterCommand("GameMode.AddModule",
                            "GameMode.AddModule explosives|capture KEY=VALUE...: a match module, started", CConsole::Get(),
                            &AddModule);
  return true;
}();

}  // namespace
