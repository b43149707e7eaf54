// Debug-console commands of the group AI.
//
//   Group.List    lists the script groups (id, fire team, listed ids, member
//                 units, changed) and the live groups (key, fire team,
//                 members, order name and kind, area, zone, claims, team)
//   Group.Zones   lists the control zones: name, points, regions, graph,
//                 the census timer and each point's counts by side
//   Group.Goals UNIT
//                 prints the unit's goal tree, one goal a line, the branch
//                 his last decision chose marked "*"
//   Group.Member UNIT
//                 prints the member soldier's kind, guts, how many of his six
//                 reaction triggers are made and his pending callbacks
//   Group.React UNIT REACTION
//                 arms one of the member soldier's reactions at once, as his
//                 own handlers arm it: "flanked", "enemy-close", "down" or
//                 "idle"
//   Group.Follow UNIT [LEADER]
//                 the member soldier follows the leader as a posse; without
//                 a leader he goes back to the order and group he left
//   Group.Posse UNIT LEADER | UNIT X Y Z
//                 gives the member soldier the posse order after the leader,
//                 or to the point
#include <cstdio>
#include <string>

#include "core/debug/console.h"
#include "script/npc/group_manager.h"
#include "script/npc/group_member_script.h"
#include "script/npc/member_soldier.h"
#include "world/console_name_hash.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

void ListGroups(CConsole& console, uint32_t) {
  const CGroupManager& groups = CGroupManager::Get();
  for (const CGroup& group : groups.groups)
    console.Print("script group %08X: fire team %s, %zu listed ids, %zu member units%s", group.name_hash,
                  group.byte != 0 ? "yes" : "no", group.members.size(), group.units.size(),
                  group.changed != 0 ? ", changed" : "");
  for (const auto& live : groups.groupAIs) {
    std::string members;
    for (const uint32_t id : live->members) {
      char text[12];
      std::snprintf(text, sizeof text, " %08X", id);
      members += text;
    }
    console.Print("live group %08X: fire team %s, order %08X kind %u, area %s, zone %s, %zu claims, team %s, "
                  "members:%s",
                  live->key, live->fireTeam != 0 ? "yes" : "no", live->order.orderName, live->order.orderKind,
                  live->order.hasArea != 0 ? "yes" : "no", live->zone != nullptr ? "yes" : "no",
                  live->history.size(), groups.GetGroupTeam(live->key) != nullptr ? "found" : "none",
                  members.empty() ? " none" : members.c_str());
  }
  console.Print("%zu script groups, %zu live groups, next proximity group %u", groups.groups.size(),
                groups.groupAIs.size(), groups.proxGroupCounter);
}

void ListZones(CConsole& console, uint32_t) {
  const CControlZoneSet& zones = CGroupManager::Get().zones;
  for (const auto& zone : zones.zoneList) {
    console.Print("zone %08X: %zu points, %s", zone->pathName, zone->points.size(),
                  zone->hasGraph ? "graph built" : "no waypoint path");
    int index = 0;
    for (const auto& point : zone->points) {
      std::string counts;
      for (uint32_t side = 0; side < kControlZoneSides; ++side) {
        if (point->sideCounts[side] == 0) continue;
        char text[24];
        std::snprintf(text, sizeof text, " side %u: %u", side, unsigned(point->sideCounts[side]));
        counts += text;
      }
      console.Print("  point %d: %zu regions, node %u at (%.2f, %.2f, %.2f),%s", index++, point->regions.size(),
                    unsigned(point->graphNode), point->position.x, point->position.y, point->position.z,
                    counts.empty() ? " nobody" : counts.c_str());
    }
  }
  console.Print("%zu zones, census timer %.3f, %u censuses", zones.zoneList.size(), zones.censusTimer,
                zones.censuses);
}

// The member soldier the command's first argument names; null (and a line
// saying why) when there is none.
CMemberSoldier* NamedMember(CConsole& console, const char* command, std::string& name) {
  if (console.GetArgCount() < 2 || !console.GetArgString(1, name)) {
    console.Print("usage: %s UNIT", command);
    return nullptr;
  }
  const CCore* core = CSpawnManager::Get().FindCore(ConsoleNameHash(name));
  auto* member = core != nullptr ? dynamic_cast<CMemberSoldier*>(core->GetGroupMemberScript()) : nullptr;
  if (member == nullptr) console.Print("%s: no member soldier named %s", command, name.c_str());
  return member;
}

void PrintMember(CConsole& console, uint32_t) {
  std::string name;
  const CMemberSoldier* member = NamedMember(console, "Group.Member", name);
  if (member == nullptr) return;
  std::string line = member->DescribeMember();
  if (!line.empty() && line.back() == '\n') line.pop_back();
  console.Print("Group.Member %s: %s", name.c_str(), line.c_str());
}

void PrintGoals(CConsole& console, uint32_t) {
  std::string name;
  const CMemberSoldier* member = NamedMember(console, "Group.Goals", name);
  if (member == nullptr) return;
  const std::string tree = member->DescribeGoals();
  size_t start = 0;
  while (start < tree.size()) {
    const size_t end = tree.find('\n', start);
    const std::string line = tree.substr(start, end == std::string::npos ? std::string::npos : end - start);
    console.Print("Group.Goals %s: %s", name.c_str(), line.c_str());
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

void ArmReaction(CConsole& console, uint32_t) {
  std::string name;
  CMemberSoldier* member = NamedMember(console, "Group.React", name);
  if (member == nullptr) return;
  std::string reaction;
  if (console.GetArgCount() != 3 || !console.GetArgString(2, reaction)) {
    console.Print("usage: Group.React UNIT flanked|enemy-close|down|idle");
    return;
  }
  if (reaction == "flanked") {
    member->ArmFlanked();
  } else if (reaction == "enemy-close") {
    member->ArmEnemyClose();
  } else if (reaction == "down") {
    member->ArmDown();
  } else if (reaction == "idle") {
    member->ArmIdle(0.0f);
  } else {
    console.Print("Group.React: %s is no reaction of ours (flanked, enemy-close, down, idle)", reaction.c_str());
    return;
  }
  console.Print("Group.React %s: %s armed", name.c_str(), reaction.c_str());
}

// The unit the argument names; null (and a line saying why) when none.
CCore* NamedUnit(CConsole& console, const char* command, int index) {
  std::string name;
  if (!console.GetArgString(index, name)) return nullptr;
  CCore* core = CSpawnManager::Get().FindCore(ConsoleNameHash(name));
  if (core == nullptr) console.Print("%s: no unit named %s", command, name.c_str());
  return core;
}

void FollowLeader(CConsole& console, uint32_t) {
  std::string name;
  CMemberSoldier* member = NamedMember(console, "Group.Follow", name);
  if (member == nullptr) return;
  CCore* leader = nullptr;
  if (console.GetArgCount() >= 3 && (leader = NamedUnit(console, "Group.Follow", 2)) == nullptr) return;
  member->FollowUnit(leader, 0, 0);
  console.Print("Group.Follow %s: %s", name.c_str(), member->IsPosse() ? "follows as a posse" : "keeps his own order");
}

void GivePosseOrder(CConsole& console, uint32_t) {
  std::string name;
  CMemberSoldier* member = NamedMember(console, "Group.Posse", name);
  if (member == nullptr) return;
  if (console.GetArgCount() == 3) {
    CCore* leader = NamedUnit(console, "Group.Posse", 2);
    if (leader == nullptr) return;
    member->SetPosseOrder(nullptr, leader);
  } else {
    Vector3 point{};
    if (console.GetArgCount() != 5 || !console.GetArgFloat(2, point.x) || !console.GetArgFloat(3, point.y) ||
        !console.GetArgFloat(4, point.z)) {
      console.Print("usage: Group.Posse UNIT LEADER | Group.Posse UNIT X Y Z");
      return;
    }
    member->SetPosseOrder(&point, nullptr);
  }
  console.Print("Group.Posse %s: %s", name.c_str(), member->IsPosse() ? "takes the posse order" : "ignores it");
}

[[maybe_unused]] const bool g_group_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Group.List", "lists the script groups and the live groups", console, &ListGroups);
  CConsole::RegisterCommand("Group.Zones", "lists the control zones and their counts by side", console, &ListZones);
  CConsole::RegisterCommand("Group.Goals", "prints a member soldier's goal tree with the branch he chose", console,
                            &PrintGoals);
  CConsole::RegisterCommand("Group.Member", "prints a member soldier's kind, guts, triggers and pending callbacks",
                            console, &PrintMember);
  CConsole::RegisterCommand("Group.React", "arms a member soldier's reaction: flanked, enemy-close, down or idle",
                            console, &ArmReaction);
  CConsole::RegisterCommand("Group.Follow", "a member soldier follows a leader as a posse, or goes back (no leader)",
                            console, &FollowLeader);
  CConsole::RegisterCommand("Group.Posse", "gives a member soldier the posse order after a leader or to a point",
                            console, &GivePosseOrder);
  return true;
}();

}  // namespace
