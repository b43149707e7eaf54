// What the GPS map shows: the player's teams when a view opens, the
// objectives every frame while it is open (the other contents in
// gps_map_world_contents.cpp).
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "hud/fire_team_services.h"
#include "hud/gps_map.h"
#include "hud/gps_map_contents.h"
#include "hud/unit_roster.h"
#include "shell/player_records.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/objectives.h"
#include "world/world_services.h"

namespace {

GPSMapColours g_colours;

// The leader core of a team, when it has an AI soldier.
CCore* LeaderCore(const CAITeam& team) {
  CAISoldier* leader = team.GetLeaderSoldier();
  return leader != nullptr ? FindCoreOfActor(leader) : nullptr;
}

int OwnMembers(CAITeam& team) { return team.CountMembers(false); }

int OwnDownMembers(CAITeam& team) {
  int down = 0;
  team.ForEachMemberSoldier([&](CAIActor* soldier) { down += soldier->IsOutOfAction() ? 1 : 0; });
  return down;
}

}  // namespace

GPSMapColours& GPSColours() { return g_colours; }

uint32_t GPSTeamIcon(int members) {
  if (members >= 3) return gps_icon::kFireTeam;
  if (members == 2) return gps_icon::kBuddyTeam;
  return gps_icon::kSingleSoldier;
}

uint32_t GPSRosterIcon(int32_t slot) {
  return slot >= 0 && slot < 4 ? gps_icon::kRosterA + static_cast<uint32_t>(slot) : 0;
}

CGPSMapItem* AddGPSMapTeam(uint32_t colour, CAITeam* team) {
  if (team == nullptr) return nullptr;
  CAISoldier* leader = team->GetLeaderSoldier();
  if (leader == nullptr) return nullptr;
  // 2. The team's own members and those of its buddy teams.
  int members = OwnMembers(*team);
  for (CAIBuddyTeam* buddy : team->buddy_teams)
    if (buddy != nullptr) members += OwnMembers(*buddy);
  // 3. A team whose members are all dead or down shows nothing.
  uint32_t icon = GPSTeamIcon(members);
  if (OwnDownMembers(*team) == members) return nullptr;
  // 4. The label, or the roster letter.
  const int32_t position = LocalFireTeamPosition(team);
  const uint32_t label = position < 4 ? gps_icon::kLabelA + static_cast<uint32_t>(position) : 0;
  const float size = GPSIconDefaultSize(icon);
  if (CPlayerManager::Get().LocalFactionFlag()) {
    if (label == 0) return nullptr;
  } else {
    // A leader that no roster slot holds keeps its size icon: the slot past
    // the four letters would be the casualty-collection label.
    const uint32_t letter = GPSRosterIcon(CUnitRoster::Get().FindSlot(LeaderCore(*team)));
    if (letter != 0) icon = letter;
  }
  // 5.
  CGPSMapItem* item = AddGPSMapItem(icon, leader->GetPosition(), colour, GPSIconDefaultSize(icon),
                                    GPSIconDefaultSize(icon), 0x22, nullptr, false);
  // 6.
  if (item != nullptr && label != 0 && CPlayerManager::Get().LocalFactionFlag())
    AddGPSMapItem(label, Vector3{1.0f, 0.0f, 0.5f}, colour, size, size, 0x22, item, false);
  return item;
}

void AddGPSMapPlayerTeams(uint32_t colour) {
  // 1. Each team of the local player's live units, once, first seen first.
  std::vector<uint32_t> teams;
  const CPlayerRecord* player = CPlayerManager::Get().GetLocalPlayer();
  if (player == nullptr) return;
  for (uint32_t id : player->unit_ids) {
    const CCore* core = CSpawnManager::Get().FindCore(id);
    CAISoldier* soldier = AISoldierOf(core);
    if (soldier == nullptr || soldier->IsOutOfAction()) continue;
    CAITeam* team = soldier->GetTeam();
    if (team == nullptr) continue;
    const uint32_t name = team->GetNameHash();
    bool seen = false;
    for (uint32_t t : teams) seen = seen || t == name;
    if (!seen) teams.push_back(name);
  }
  // 2. Split teams show their buddy teams.
  for (uint32_t name : teams) {
    CAITeam* team = CAIManager::Get().FindTeamByName(name);
    if (team == nullptr || team->GetLeaderSoldier() == nullptr) continue;
    if ((team->team_flags & kTeamSplit) != 0) {
      AddGPSMapTeam(colour, team->buddy_teams[0]);
      AddGPSMapTeam(colour, team->buddy_teams[1]);
    } else {
      AddGPSMapTeam(colour, team);
    }
  }
}

void AddGPSMapObjectives() {
  CObjectiveManager& objectives = CObjectiveManager::Get();
  const CGameObject* unit = CObjectiveManager::PlayerUnit();
  for (int32_t i = 0; i < objectives.Count(); ++i) {
    const CObjective* objective = objectives.At(i);
    if (objective == nullptr || !objective->IsActive() || !objective->IsForUnit(unit)) continue;
    uint32_t& colour = g_colours.objective;
    colour = (colour & 0x00FFFFFFu) | (objective->IsSecondary() ? 0x80000000u : 0xFF000000u);
    const float size = GPSIconDefaultSize(gps_icon::kObjective);
    CGPSMapItem* item =
        AddGPSMapItem(gps_icon::kObjective, objective->GetPosition(), colour, size, size, 0x42, nullptr, true);
    if (item != nullptr && objectives.highlight != 0 && i == objectives.current_index)
      AddGPSMapItem(gps_icon::kLargeCircle, Vector3{0.5f, 0.0f, 0.5f}, g_colours.highlight, size * 2.0f,
                    size * 2.0f, 0x22, item, true);
  }
}

void CGPSMapView::RebuildStatic() {
  GPSStaticItems().Clear();
  AddGPSMapPlayerTeams(g_colours.team);
  AddGPSMapVehicles(g_colours.team);
  AddGPSMapCasualties(g_colours.casualty);
  AddGPSMapContacts(g_colours.team, g_colours.hostile);
  AddGPSMapDrops(g_colours.drop);
  AddGPSMapSpawnPoints(g_colours.hostile);
}

void CGPSMapView::RebuildDynamic() {
  GPSDynamicItems().Clear();
  AddGPSMapReports(g_colours.highlight);
  AddGPSMapObjectives();
}
