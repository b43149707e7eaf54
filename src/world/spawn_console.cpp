// Debug-console commands of the spawn manager.
//
//   Spawn.Nodes                  lists the spawn nodes: name, waypoints,
//                                position, owner, hold word, in use
//   Spawn.Encounters             lists the encounters: name, priority,
//                                weight in play against the least and most,
//                                pool, timer, state
//   Spawn.Queues                 lists the spawn queue and both despawn queues
//   Spawn.Live                   lists the units the manager brought in
//   Spawn.Encounter NAME KEY=VALUE...
//                                creates and activates an encounter; the keys
//                                are its script record's ("Group", "MinValue",
//                                "MaxValue", "PoolSize", "Delay", "Priority",
//                                "Infinite", "AutoSpawnOff", "AreaActivator",
//                                "PoolAtVornTrigger", "GenericString" once a
//                                node)
//   Spawn.Request ENCOUNTER      spawns one member of the encounter now
//   Spawn.Despawn CORE [Now=1]   a group member walks to the nearest free
//                                spawn node of his side, where he leaves
//                                play; the player's soldiers and a unit
//                                without a group member script have no node
//                                to walk to and leave at the next frame, as
//                                does a member with Now=1
//   Spawn.Lose CORE              the squad loses the core's soldier as a
//                                carried-off casualty: a spare takes his
//                                place when the replacements allow one, and
//                                he leaves play at once, recorded as lost
//   Spawn.Limit N                sets the live limit
//
// Names are names or hashes written as 0x followed by eight hex digits.
#include <strings.h>

#include <string>

#include "core/debug/console.h"
#include "core/text/whole_number.h"
#include "script/npc/group_member_script.h"
#include "world/console_name_hash.h"
#include "world/core.h"
#include "world/spawn_encounter.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

namespace {

bool ParseInt(const std::string& text, int32_t* out) {
  int64_t value = 0;
  if (!ParseWholeIntIn(text, INT32_MIN, INT32_MAX, value)) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

bool ParseFloat(const std::string& text, float* out) {
  float value = 0.0f;
  if (!ParseWholeFloat(text, value) || !(value >= 0.0f && value < 1e6f)) return false;
  *out = value;
  return true;
}

const char* OwnerName(uint32_t owner) {
  if (owner == kAnyFaction) return "any faction";
  if (owner == kNoFaction) return "no faction";
  return "a faction";
}

void ListNodes(CConsole& console, uint32_t) {
  const CSpawnManager& spawns = CSpawnManager::Get();
  for (const CSpawnNode* node : spawns.spawn_nodes) {
    const Vector3 at = node->Position();
    console.Print("node %08X: %d waypoints at (%.1f, %.1f, %.1f), owner %s %08X, hold %d, %s%s%s", node->name_hash,
                  node->WaypointCount(), at.x, at.y, at.z, OwnerName(node->owner_faction), node->owner_faction,
                  node->state, node->in_use ? "in use" : "not in use", node->blocked ? ", blocked" : "",
                  node->score_objective != nullptr ? ", score objective shown" : "");
  }
  console.Print("%zu spawn nodes", spawns.spawn_nodes.size());
}

void ListEncounters(CConsole& console, uint32_t) {
  const CSpawnManager& spawns = CSpawnManager::Get();
  for (const CSpawnEncounter* e : spawns.encounters)
    console.Print("encounter %08X: priority %d, weight %d of %d to %d, pool %d, timer %.1f, %zu members, %s%s",
                  e->name, e->priority, e->SpawnedWeight(), e->min_value, e->max_value, e->pool, e->timer,
                  e->members.size(), e->activated ? "activated" : "not activated",
                  e->switched_on ? ", switched on" : "");
  console.Print("%zu encounters", spawns.encounters.size());
}

void ListQueue(CConsole& console, const char* what, const std::vector<CCore*>& queue) {
  for (const CCore* core : queue) console.Print("%s: core %08X, timer %.1f", what, core->entity_id, core->spawn_timer);
}

void ListQueues(CConsole& console, uint32_t) {
  const CSpawnManager& spawns = CSpawnManager::Get();
  ListQueue(console, "spawn queue", spawns.spawn_queue);
  ListQueue(console, "despawn now", spawns.despawn_now);
  ListQueue(console, "despawn later", spawns.despawn_delayed);
  console.Print("%zu queued, %zu despawning, %zu despawning later", spawns.spawn_queue.size(),
                spawns.despawn_now.size(), spawns.despawn_delayed.size());
}

void ListLive(CConsole& console, uint32_t) {
  const CSpawnManager& spawns = CSpawnManager::Get();
  for (const CAIActor* actor : spawns.live_actors) {
    const CCore* core = FindCoreOfActor(actor);
    console.Print("live: core %08X (%s), encounter %08X", core != nullptr ? core->entity_id : 0u,
                  core != nullptr ? core->KindName() : "none", core != nullptr ? core->spawning_encounter : 0u);
  }
  console.Print("%zu live units, %.0f scripted of a limit of %d", spawns.live_actors.size(),
                spawns.CountLiveScripted(), spawns.GetLiveLimit());
}

void CreateEncounter(CConsole& console, uint32_t) {
  std::string name;
  if (console.GetArgCount() < 2 || !console.GetArgString(1, name)) {
    console.Print("usage: Spawn.Encounter NAME KEY=VALUE...");
    return;
  }
  CSpawnManager& spawns = CSpawnManager::Get();
  CSpawnEncounterParams p;
  p.name = ConsoleNameHash(name);
  if (spawns.FindEncounter(p.name) != nullptr) {
    console.Print("Spawn.Encounter: %s exists already", name.c_str());
    return;
  }
  for (int i = 2; i < console.GetArgCount(); ++i) {
    std::string arg;
    console.GetArgString(i, arg);
    const size_t eq = arg.find('=');
    const std::string key = eq == std::string::npos ? arg : arg.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
    auto is = [&](const char* k) { return strcasecmp(key.c_str(), k) == 0; };
    int32_t n = 0;
    bool ok = true;
    if (is("Group")) p.group = ConsoleNameHash(value);
    else if (is("AreaActivator")) p.area_trigger_name = ConsoleNameHash(value);
    else if (is("PoolAtVornTrigger")) p.pool_empty_trigger = ConsoleNameHash(value);
    else if (is("GenericString")) p.nodes.push_back(ConsoleNameHash(value));
    else if (is("Delay")) ok = ParseFloat(value, &p.delay);
    else if ((ok = ParseInt(value, &n))) {
      if (is("MinValue")) p.min_value = n;
      else if (is("MaxValue")) p.max_value = n;
      else if (is("PoolSize")) p.pool = n;
      else if (is("Priority")) p.priority = n;
      else if (is("Infinite")) p.infinite = n == 1;
      else if (is("AutoSpawnOff")) p.auto_spawn_off = n == 1;
      else ok = false;
    }
    if (!ok) {
      console.Print("Spawn.Encounter: %s is not a key and value of an encounter", arg.c_str());
      return;
    }
  }
  spawns.CreateEncounter(p);
  spawns.FillEncounterMembers();
  spawns.AssignEncounterSlots();
  spawns.ActivateEncounter(p.name);
  console.Print("Spawn.Encounter: %s created and activated", name.c_str());
}

void Request(CConsole& console, uint32_t) {
  std::string name;
  if (console.GetArgCount() < 2 || !console.GetArgString(1, name)) {
    console.Print("usage: Spawn.Request ENCOUNTER");
    return;
  }
  CSpawnManager& spawns = CSpawnManager::Get();
  CSpawnEncounter* e = spawns.FindEncounter(ConsoleNameHash(name));
  if (e == nullptr) {
    console.Print("Spawn.Request: no encounter named %s", name.c_str());
    return;
  }
  console.Print("Spawn.Request: %s", spawns.RequestSpawn(e, -1) ? "a member spawned" : "nothing spawned");
}

// "Now=1" (or "Now=0") as the optional last argument of Spawn.Despawn.
bool ParseNow(const std::string& text, bool* now) {
  const bool one = strcasecmp(text.c_str(), "Now=1") == 0;
  if (!one && strcasecmp(text.c_str(), "Now=0") != 0) return false;
  *now = one;
  return true;
}

void Despawn(CConsole& console, uint32_t) {
  std::string name;
  std::string option;
  bool now = false;
  const int args = console.GetArgCount();
  if (args < 2 || args > 3 || !console.GetArgString(1, name) ||
      (args == 3 && (!console.GetArgString(2, option) || !ParseNow(option, &now)))) {
    console.Print("usage: Spawn.Despawn CORE [Now=1]");
    return;
  }
  CSpawnManager& spawns = CSpawnManager::Get();
  CCore* core = spawns.FindCore(ConsoleNameHash(name));
  if (core == nullptr || core->GetAIActor() == nullptr) {
    console.Print("Spawn.Despawn: no unit named %s in the world", name.c_str());
    return;
  }
  if (spawns.IsQueuedForDespawn(core)) {
    console.Print("Spawn.Despawn: %s leaves at the next frame already", name.c_str());
    return;
  }
  // The player's soldiers are never walked out by the AI: they have no spawn
  // node of their own and leave at once.
  CGroupMemberScript* member = core->IsNonPlayerSoldier() ? core->GetGroupMemberScript() : nullptr;
  if (member != nullptr && !now) {
    member->DespawnAtNearestNode();
    if (member->IsLeaving() && member->SpawnNode() != nullptr)
      console.Print("Spawn.Despawn: %s walks to spawn node %08X, where he leaves play", name.c_str(),
                    member->SpawnNode()->name_hash);
    else
      console.Print(
          "Spawn.Despawn: %s cannot walk out (no free spawn node of his side, or he is out of the fight); "
          "Spawn.Despawn %s Now=1 takes him out at once",
          name.c_str(), name.c_str());
    return;
  }
  spawns.DespawnCore(core);
  console.Print(
      "Spawn.Despawn: %s leaves at the next frame (%s)", name.c_str(),
      member != nullptr                    ? "at once, as asked"
      : core->GetGroupMemberScript() != nullptr ? "the player's soldier, so no spawn node to walk to"
                                                : "no group member script, so no spawn node to walk to");
}

// The hand-over of a carried-off casualty: his replacement first (it takes
// his fire-team place while he still holds it), then he leaves play.
void Lose(CConsole& console, uint32_t) {
  std::string name;
  if (console.GetArgCount() < 2 || !console.GetArgString(1, name)) {
    console.Print("usage: Spawn.Lose CORE");
    return;
  }
  CSpawnManager& spawns = CSpawnManager::Get();
  CCore* core = spawns.FindCore(ConsoleNameHash(name));
  if (core == nullptr || core->GetAIActor() == nullptr) {
    console.Print("Spawn.Lose: no unit named %s in the world", name.c_str());
    return;
  }
  const CCore* replacement = spawns.SpawnReplacements(core, nullptr, nullptr);
  spawns.DespawnCoreDelayed(core, false);
  if (replacement != nullptr)
    console.Print("Spawn.Lose: %s lost, %08X takes his place", name.c_str(), replacement->entity_id);
  else
    console.Print("Spawn.Lose: %s lost, no replacement", name.c_str());
}

void Limit(CConsole& console, uint32_t) {
  std::string text;
  int32_t n = 0;
  if (console.GetArgCount() < 2 || !console.GetArgString(1, text) || !ParseInt(text, &n) || n < 0 || n > 1000) {
    console.Print("usage: Spawn.Limit N (0 to 1000)");
    return;
  }
  CSpawnManager::Get().SetLiveLimit(n);
  console.Print("Spawn.Limit: %d", n);
}

const bool g_spawn_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Spawn.Nodes", "lists the spawn nodes", console, &ListNodes);
  CConsole::RegisterCommand("Spawn.Encounters", "lists the spawn encounters", console, &ListEncounters);
  CConsole::RegisterCommand("Spawn.Queues", "lists the spawn and despawn queues", console, &ListQueues);
  CConsole::RegisterCommand("Spawn.Live", "lists the units the spawn manager brought in", console, &ListLive);
  CConsole::RegisterCommand("Spawn.Encounter", "creates and activates an encounter: Spawn.Encounter NAME KEY=VALUE...",
                            console, &CreateEncounter);
  CConsole::RegisterCommand("Spawn.Request", "spawns one member of an encounter: Spawn.Request ENCOUNTER", console,
                            &Request);
  CConsole::RegisterCommand(
      "Spawn.Despawn",
      "a group member walks out through the nearest spawn node, any other unit (or a member "
      "with Now=1) leaves at the next frame: Spawn.Despawn CORE [Now=1]",
      console, &Despawn);
  CConsole::RegisterCommand("Spawn.Lose",
                            "the squad loses a soldier, replaced when a spare is listed: Spawn.Lose CORE",
                            console, &Lose);
  CConsole::RegisterCommand("Spawn.Limit", "sets the live limit: Spawn.Limit N", console, &Limit);
  return true;
}();

}  // namespace
