// The debug console's soldier evacuation (nothing in play queues it):
//   AI.SoldierCasevac NAME DROP   the soldier named NAME goes to the
//                                 casualty-evacuation drop with the id DROP
//                                 (Casevac.Drops lists them), hands over the
//                                 comrade he carries and restocks there
#include <string>

#include "ai/actions/soldier_casevac_action.h"
#include "ai/ai_console.h"
#include "ai/ai_soldier.h"
#include "core/debug/console.h"
#include "core/debug/log.h"

namespace {

void SoldierCasevacCommand(CConsole& console, uint32_t) {
  CAISoldier* soldier = ConsoleSoldierNamed(console, 1);
  int drop = -1;
  if (soldier == nullptr || !console.GetArgInt(2, drop) || drop < 0) {
    console.Print("usage: AI.SoldierCasevac NAME DROP");
    return;
  }
  CAISoldierCASEVACActionRequest request(soldier, static_cast<uint32_t>(drop), nullptr, 0);
  const CAIActionHandle handle = CAISoldierCASEVACAction::Queue(request);
  if (handle.IsNone()) {
    console.Print("AI.SoldierCasevac: refused (no drop %d, or no free spot or attendant there)", drop);
    LOG_INFO("ai", "AI.SoldierCasevac: soldier %u to drop %d refused", soldier->unique_id, drop);
    return;
  }
  soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  console.Print("AI.SoldierCasevac: soldier sent to drop %d", drop);
  LOG_INFO("ai", "AI.SoldierCasevac: soldier %u sent to drop %d", soldier->unique_id, drop);
}

const bool g_soldier_casevac_console_registered = [] {
  CConsole::RegisterCommand("AI.SoldierCasevac",
                            "a soldier goes to a casualty-evacuation drop: AI.SoldierCasevac NAME DROP",
                            CConsole::Get(), &SoldierCasevacCommand);
  return true;
}();

}  // namespace
