// Debug-console commands of the airstrike allowances.
//
//   Airstrike.Add FACTION AMOUNT [SET]   grants the faction AMOUNT strikes, or
//                                        sets its count to AMOUNT when SET is 1
//                                        (as a mission script's grant does)
//   Airstrike.Count FACTION              prints how many strikes the faction
//                                        may still call
#include <string>

#include "core/debug/console.h"
#include "world/console_name_hash.h"
#include "world/world_services.h"

namespace {

void AddAirstrikes(CConsole& console, uint32_t) {
  std::string faction;
  int32_t amount = 0;
  bool set = false;
  if (console.GetArgCount() < 3 || !console.GetArgString(1, faction) || !console.GetArgInt(2, amount) ||
      (console.GetArgCount() > 3 && !console.GetArgBool(3, set))) {
    console.Print("usage: Airstrike.Add FACTION AMOUNT [SET]");
    return;
  }
  CAirstrike::Get().AddAllowance(ConsoleNameHash(faction), amount, set);
}

void CountAirstrikes(CConsole& console, uint32_t) {
  std::string faction;
  if (console.GetArgCount() < 2 || !console.GetArgString(1, faction)) {
    console.Print("usage: Airstrike.Count FACTION");
    return;
  }
  const uint32_t hash = ConsoleNameHash(faction);
  console.Print("airstrikes %08X: %d", hash, CAirstrike::Get().GetCountForFaction(hash));
}

const bool g_airstrike_commands_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Airstrike.Add",
                            "grants a faction airstrikes, or sets its count: Airstrike.Add FACTION AMOUNT [SET]",
                            console, &AddAirstrikes);
  CConsole::RegisterCommand("Airstrike.Count", "prints a faction's airstrikes: Airstrike.Count FACTION", console,
                            &CountAirstrikes);
  return true;
}();

}  // namespace
