// The debug console's view of a team's fire geometry: "AI.FireGroups TEAM"
// prints whether a fire order along the leader's facing is possible and the
// members that would fire first (for one, two and four shooters), without
// queuing anything.
#include <string>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "world/game_object.h"

namespace {

std::string SoldierList(const CList<CAISoldier*>& soldiers) {
  std::string text;
  for (const CAISoldier* soldier : soldiers) {
    if (!text.empty()) text += ", ";
    // A soldier without a unit is printed with id 0 instead of being dropped, so the list length
    // still matches the group.
    text += std::to_string(soldier->GetUnit() != nullptr ? CSerializable::GetId(soldier->GetUnit()) : 0u) +
            " (slot " + std::to_string(soldier->GetTeamSlot()) + ")";
  }
  return text.empty() ? std::string("none") : text;
}

void PrintFireGroups(CConsole& console, uint32_t) {
  std::string name;
  if (!console.GetArgString(1, name)) {
    console.Print("usage: AI.FireGroups TEAM");
    return;
  }
  CAITeam* team = CAIManager::Get().FindTeamByName(CrcString(0, name.c_str()));
  // An unknown team and a team without a leader both end as a null leader, so one message covers
  // both.
  CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  if (leader == nullptr) {
    console.Print("AI.FireGroups: no team %s with a leading soldier", name.c_str());
    return;
  }
  const Vector3 direction = leader->GetFacing();
  const Vector3 from = leader->GetPosition();
  // The aim point lies ahead of the leader at the leader's own height, whatever the pitch of the
  // facing. From (5, 1, 5) facing (0, 0, 1) it is (5, 1, 15).
  const Vector3 point{from.x + 10.0f * direction.x, from.y, from.z + 10.0f * direction.z};
  console.Print("AI.FireGroups: team %s CanFireAt (%.2f, %.2f, %.2f) along (%.2f, %.2f, %.2f): %s", name.c_str(),
                static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z),
                static_cast<double>(direction.x), static_cast<double>(direction.y),
                static_cast<double>(direction.z), team->CanFireAt(point, direction) ? "yes" : "no");
  for (int wanted : {1, 2, 4}) {
    // The lists and the corner flag are new for each size, so nothing from the group for one
    // shooter shows up in the line for two or four.
    CList<CAISoldier*> shooters;
    CList<CAISoldier*> rest;
    bool corner = false;
    if (!team->ChooseFireGroup(direction, point, nullptr, wanted, &shooters, &rest, &corner, nullptr, nullptr)) {
      console.Print("  %d wanted: no group", wanted);
      continue;
    }
    console.Print("  %d wanted: fire %s; rest %s%s", wanted, SoldierList(shooters).c_str(), SoldierList(rest).c_str(),
                  corner ? "; round a corner" : "");
  }
}

// Initialising this constant runs the registration during static initialisation, so no other code
// has to call it. The bool only gives the lambda something to initialise.
const bool g_fire_groups_registered = [] {
  CConsole::RegisterCommand("AI.FireGroups", "prints CanFireAt and the fire groups of a team: AI.FireGroups TEAM",
                            CConsole::Get(), &PrintFireGroups);
  return true;
}();

}  // namespace
