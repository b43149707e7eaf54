// Debug-console orders of the casualty chain. They travel as the player's
// move order does, as a game message applied at its turn, so every console
// and every replay sees them:
//
//   AI.Recover TEAM NAME    the fire team picks up the soldier named NAME
//                           (the move order aimed at a wounded soldier)
//   AI.Drag TEAM NAME       a member of the fire team drags the soldier named
//                           NAME back to where the member stands (the move
//                           order aimed at a wounded soldier, in drag mode)
//   AI.Casevac TEAM X Y Z   the fire team takes its wounded to the casualty-
//                           evacuation point at the point (the move order
//                           with the evacuation mark)
//
//   AI.MedicTreat MEDIC CASUALTY
//                           the soldier named MEDIC treats the downed
//                           soldier named CASUALTY and carries him back to
//                           where the medic stands (queued at once, as a
//                           medic spawned for an evacuation gets it)
//
// TEAM is a team name or a hash written as 0x and eight hex digits.
#include <string>

#include "ai/actions/medic_treat_action.h"
#include "ai/ai_console.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "net/game_messages.h"
#include "world/console_name_hash.h"

namespace {

// The move kind of a plain move order, and no cursor zone.
constexpr uint32_t kCasualtyPlainMove = 0;
constexpr uint32_t kCasualtyDragMove = 2;
constexpr uint32_t kCasualtyNoCursorZone = 0xFFFFFFFFu;

CAITeam* CasualtyOrderTeam(CConsole& console, const char* command) {
  std::string name;
  if (!console.GetArgString(1, name)) return nullptr;
  CAITeam* team = CAIManager::Get().FindTeamByName(ConsoleNameHash(name));
  if (team == nullptr) console.Print("%s: no team %s", command, name.c_str());
  return team;
}

bool SendCasualtyOrder(CConsole& console, const char* command, const CAITeam* team, const Vector3& destination,
                       bool casevac, CAIActor* casualty, uint32_t mode = kCasualtyPlainMove) {
  const Vector3 none{0.0f, 0.0f, 0.0f};
  const bool sent = SendGameMessage1(none, none, nullptr, team->name_hash, mode, -1, destination, false, casevac,
                                     casualty, kCasualtyNoCursorZone);
  console.Print("%s: order for team %08X to (%.2f, %.2f, %.2f) %s", command, team->name_hash, destination.x,
                destination.y, destination.z, sent ? "sent" : "not sent");
  LOG_INFO("ai", "%s: order for team %08X to (%.2f, %.2f, %.2f) %s", command, team->name_hash, destination.x,
           destination.y, destination.z, sent ? "sent" : "not sent");
  return sent;
}

void RecoverCommand(CConsole& console, uint32_t) {
  CAITeam* team = CasualtyOrderTeam(console, "AI.Recover");
  CAISoldier* casualty = ConsoleSoldierNamed(console, 2);
  if (team == nullptr || casualty == nullptr) {
    console.Print("usage: AI.Recover TEAM NAME (a fire team and a wounded soldier)");
    return;
  }
  SendCasualtyOrder(console, "AI.Recover", team, casualty->GetPosition(), false, casualty);
}

void DragCommand(CConsole& console, uint32_t) {
  CAITeam* team = CasualtyOrderTeam(console, "AI.Drag");
  CAISoldier* casualty = ConsoleSoldierNamed(console, 2);
  if (team == nullptr || casualty == nullptr) {
    console.Print("usage: AI.Drag TEAM NAME (a fire team and a wounded soldier)");
    return;
  }
  SendCasualtyOrder(console, "AI.Drag", team, casualty->GetPosition(), false, casualty, kCasualtyDragMove);
}

void CasevacCommand(CConsole& console, uint32_t) {
  CAITeam* team = CasualtyOrderTeam(console, "AI.Casevac");
  Vector3 point;
  if (team == nullptr || !console.GetArgFloat(2, point.x) || !console.GetArgFloat(3, point.y) ||
      !console.GetArgFloat(4, point.z)) {
    console.Print("usage: AI.Casevac TEAM X Y Z (a fire team and a point of an evacuation drop)");
    return;
  }
  SendCasualtyOrder(console, "AI.Casevac", team, point, true, nullptr);
}

void MedicTreatCommand(CConsole& console, uint32_t) {
  CAISoldier* medic = ConsoleSoldierNamed(console, 1);
  CAISoldier* casualty = ConsoleSoldierNamed(console, 2);
  if (medic == nullptr || casualty == nullptr || medic == casualty) {
    console.Print("usage: AI.MedicTreat MEDIC CASUALTY (two soldiers, the second one down)");
    return;
  }
  const Vector3 home = medic->GetPosition();
  CAIMedicTreatActionRequest request(medic, casualty->GetUnit(), home, home);
  const CAIActionHandle handle = CAIMedicTreatAction::Queue(request);
  const int list = medic->AddAction(handle, kChannelKindCode, nullptr, false);
  console.Print("AI.MedicTreat: medic %08X treats %08X: {%d, %u} in list %d", medic->name_hash, casualty->name_hash,
                handle.slot, handle.id, list);
  LOG_INFO("ai", "AI.MedicTreat: medic %08X treats %08X: {%d, %u} in list %d", medic->name_hash, casualty->name_hash,
           handle.slot, handle.id, list);
}

const bool g_casualty_commands_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("AI.Recover", "a fire team picks up a wounded soldier: AI.Recover TEAM NAME", console,
                            &RecoverCommand);
  CConsole::RegisterCommand("AI.Drag", "a fire team drags a wounded soldier back: AI.Drag TEAM NAME", console,
                            &DragCommand);
  CConsole::RegisterCommand("AI.Casevac", "a fire team goes to an evacuation point: AI.Casevac TEAM X Y Z", console,
                            &CasevacCommand);
  CConsole::RegisterCommand("AI.MedicTreat", "a medic treats and carries a wounded soldier: AI.MedicTreat MEDIC CASUALTY",
                            console, &MedicTreatCommand);
  return true;
}();

}  // namespace
