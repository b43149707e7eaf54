// Debug-console commands of the airstrike allowances.
//
//   Airstrike.Add FACTION AMOUNT [SET]   grants the faction AMOUNT strikes, or
//                                        sets its count to AMOUNT when SET is 1
//                                        (as a mission script's grant does)
//   Airstrike.Count FACTION              prints how many strikes the faction
//                                        may still call
//   Airstrike.Status                     prints the strike's state, target,
//                                        loops, targets and rounds fired
//   Airstrike.Call X Y Z                 calls a strike on the point for the
//                                        unit the player controls
#include <string>

#include "ai/ai_actor.h"
#include "core/debug/console.h"
#include "hud/hud_controller.h"
#include "world/core.h"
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

void ShowAirstrike(CConsole& console, uint32_t) {
  const CAirstrike& strike = CAirstrike::Get();
  console.Print("airstrike state %d ready %d target %.2f %.2f %.2f loop %d/%d pass %d/%d", strike.state, strike.ready,
                strike.target.x, strike.target.y, strike.target.z, strike.loopCount, strike.loopTarget,
                strike.passCount, strike.passTarget);
  console.Print("airstrike targets %d/%d units %d/%d props fired %.3f s rounds %u kills %u explosions %u",
                strike.unitTargets.Count(), strike.initialUnits, strike.propTargets.Count(), strike.initialProps,
                strike.firingTime, strike.rounds_fired, strike.kills, strike.explosions);
}

void CallAirstrike(CConsole& console, uint32_t) {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  if (console.GetArgCount() < 4 || !console.GetArgFloat(1, x) || !console.GetArgFloat(2, y) ||
      !console.GetArgFloat(3, z)) {
    console.Print("usage: Airstrike.Call X Y Z");
    return;
  }
  const CCore* core = CHUDController::Get().ControlledUnit();
  const CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
  const CGameObject* unit = actor != nullptr ? actor->GetUnit() : nullptr;
  const bool accepted = CAirstrike::Get().Request(Vector3{x, y, z}, unit);
  console.Print("airstrike call %.2f %.2f %.2f: %s", x, y, z, accepted ? "accepted" : "refused");
}

const bool g_airstrike_commands_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Airstrike.Add",
                            "grants a faction airstrikes, or sets its count: Airstrike.Add FACTION AMOUNT [SET]",
                            console, &AddAirstrikes);
  CConsole::RegisterCommand("Airstrike.Count", "prints a faction's airstrikes: Airstrike.Count FACTION", console,
                            &CountAirstrikes);
  CConsole::RegisterCommand("Airstrike.Status", "prints the airstrike's state: Airstrike.Status", console,
                            &ShowAirstrike);
  CConsole::RegisterCommand("Airstrike.Call", "calls an airstrike on a point: Airstrike.Call X Y Z", console,
                            &CallAirstrike);
  return true;
}();

}  // namespace
