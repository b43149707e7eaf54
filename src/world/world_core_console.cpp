// Debug-console commands of the level's cores, the team table and the world
// registry's deferred hits.
//
//   World.Cores              lists the cores: name hash, kind, spawn state, AI
//                            actor, team handle, script and a unit's names
//   World.Teams              lists the AI's team table: slot, handle, name,
//                            kind and members
//   World.Hit NAME AMOUNT    queues a bullet hit on the
//                            placed object, vehicle or unit of that name; it
//                            lands at the start of the next frame
//
// NAME is a name or a hash written as 0x followed by eight hex digits.
#include <string>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_team.h"
#include "core/debug/console.h"
#include "core/text/whole_number.h"
#include "world/console_name_hash.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

const char* SpawnStateName(uint32_t state) {
  switch (state) {
    case kCoreIdle: return "idle";
    case kCoreQueued: return "queued";
    case kCoreInWorld: return "in the world";
    default: return "?";
  }
}

void ListCores(CConsole& console, uint32_t) {
  const CSpawnManager& spawns = CSpawnManager::Get();
  for (const CCore* core : spawns.cores) {
    const CAIActor* actor = core->GetAIActor();
    // A unit's name and voice close the line; a vehicle has neither.
    std::string names;
    if (const auto* human = dynamic_cast<const CHumanCore*>(core)) {
      names = std::string(", \"") + human->GetName() + "\"";
      if (human->GetSecondName()[0] != '\0') names += std::string(", voice ") + human->GetSecondName();
    }
    console.Print("core %08X %s, %s, actor %s %u, team handle 0x%X, script %s%s", core->entity_id, core->KindName(),
                  SpawnStateName(core->spawn_state), actor != nullptr ? actor->GetClassName() : "none",
                  actor != nullptr ? CSerializable::GetId(actor) : 0u, core->team_handle,
                  core->GetScriptAnyKind() != nullptr ? "yes" : "none", names.c_str());
  }
  console.Print("%zu cores", spawns.cores.size());
}

void ListTeams(CConsole& console, uint32_t) {
  const CTeamTable& table = CAIManager::Get().team_table;
  for (int index = 0; index < CTeamTable::kSlots; ++index) {
    CAITeam* team = table.TeamAt(index);
    if (team == nullptr) continue;
    console.Print("team slot %d handle 0x%X %08X %s, side %u, %d members", index, table.HandleAt(index),
                  team->name_hash, team->IsBuddyTeam() ? "buddy team" : "fire team", team->side,
                  team->members.Count());
  }
  console.Print("%d of %d team slots used", table.TeamCount(), CTeamTable::kSlots);
}

// The object a hit by name lands on: a placed object, a vehicle, then the
// unit of a core.
CGameObject* FindHitTarget(uint32_t name_hash) {
  CWorldRegistry& registry = CWorldRegistry::Get();
  if (CGameObject* object = registry.FindLevelObject(name_hash)) return object;
  if (CGameObject* vehicle = registry.FindVehicle(name_hash)) return vehicle;
  const CCore* core = CSpawnManager::Get().FindCore(name_hash);
  const CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
  return actor != nullptr ? actor->GetUnit() : nullptr;
}

void QueueHit(CConsole& console, uint32_t) {
  std::string name;
  std::string amount_text;
  if (console.GetArgCount() < 3 || !console.GetArgString(1, name) || !console.GetArgString(2, amount_text)) {
    console.Print("usage: World.Hit NAME AMOUNT");
    return;
  }
  int64_t amount = 0;
  if (!ParseWholeIntIn(amount_text, 0, 0x7FFF, amount)) {
    console.Print("World.Hit: the amount must be 0 to 32767");
    return;
  }
  CGameObject* target = FindHitTarget(ConsoleNameHash(name));
  if (target == nullptr) {
    console.Print("World.Hit: nothing named %s", name.c_str());
    return;
  }
  const bool queued = CWorldRegistry::Get().QueueDamage(CGameObject::kDamageBullet, static_cast<int32_t>(amount), 0,
                                                        target, target->WorldPosition(), nullptr);
  console.Print("World.Hit: %s %08X (hit points %d)", queued ? "queued for the next frame on" : "refused by",
                target->NameHash(), target->HitPoints());
}

const bool g_world_core_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("World.Cores", "lists the level's cores: kind, spawn state, actor, team handle, script",
                            console, &ListCores);
  CConsole::RegisterCommand("World.Teams", "lists the AI's team table", console, &ListTeams);
  CConsole::RegisterCommand("World.Hit", "queues a hit on a placed object or unit: World.Hit NAME AMOUNT", console,
                            &QueueHit);
  return true;
}();

}  // namespace
