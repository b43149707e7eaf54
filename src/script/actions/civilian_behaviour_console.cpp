// Debug-console command of the civilian behaviours:
//   Civ.Behaviours   every civilian behaviour of the level: its kind, name,
//                    the units it holds (resolved, and in its state now)
//                    and its own state (steps, conversations, respawns)
#include <cstdio>
#include <string>

#include "core/debug/console.h"
#include "script/actions/civ_behaviour.h"
#include "script/script_manager.h"
#include "world/core.h"

namespace {

void ListCivilianBehaviours(CConsole& console, uint32_t) {
  int count = 0;
  for (CScript* script : CScriptManager::Get().Scripts()) {
    const auto* behaviour = dynamic_cast<const CCivBehavior*>(script);
    if (behaviour == nullptr) continue;
    ++count;
    std::string units;
    for (const CCore* unit : behaviour->Units()) {
      char id[16];
      std::snprintf(id, sizeof id, " 0x%08X", unit != nullptr ? unit->entity_id : 0u);
      units += id;
    }
    console.Print("%s 0x%08X: %s; units%s", behaviour->GetClassName(), behaviour->NameHash(),
                  behaviour->DescribeState().c_str(), units.empty() ? " none" : units.c_str());
  }
  console.Print("%d civilian behaviours", count);
}

const bool g_civilian_behaviour_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Civ.Behaviours", "lists the civilian behaviours: kind, units, state", console,
                            ListCivilianBehaviours);
  return true;
}();

}  // namespace
