// Reads arbitrary bytes as the words of a player's spawn request (the
// encounter's name, the core's, the node's and the path point) against a
// small level: a request is taken only for a member the encounter may spawn
// at one of its own nodes, and a refused one changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/spawn_encounter.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16 || size > 64) return 0;
  uint32_t words[4];
  std::memcpy(words, data, sizeof words);
  static CWaypointPath path;
  if (path.waypoints.empty()) path.waypoints.resize(4);
  CSpawnManager& spawns = CSpawnManager::Get();
  spawns.Reset();
  CCore member(1, nullptr);
  CCore stranger(2, nullptr);
  member.control_kind = stranger.control_kind = kCoreControlSoldier;
  member.spawn_weight = data[16 % size] & 3;
  spawns.AddCore(&member);
  spawns.AddCore(&stranger);
  CSpawnNode own;
  own.name_hash = 3;
  own.path = &path;
  CSpawnNode other;
  other.name_hash = 4;
  other.path = &path;
  spawns.spawn_nodes = {&own, &other};
  CSpawnEncounterParams params;
  params.name = 5;
  params.max_value = 2;
  params.pool = 2;
  params.nodes = {3};
  CSpawnEncounter* encounter = spawns.CreateEncounter(params);
  encounter->members = {&member};
  spawns.ActivateEncounter(5);
  CSpawnEncounter* named = spawns.FindEncounter(words[0]);
  CCore* core = spawns.FindCore(words[1]);
  CSpawnNode* node = spawns.FindSpawnNode(words[2]);
  const bool taken = named != nullptr && core != nullptr && node != nullptr &&
                     spawns.SpawnFromEncounterAt(core, named, node, static_cast<int32_t>(words[3]));
  const bool may = named == encounter && core == &member && node == &own && member.spawn_weight <= 2;
  if (taken != may) std::abort();
  if (!taken && (encounter->pool != 2 || stranger.spawn_state != kCoreIdle || member.spawning_encounter != 0))
    std::abort();
  spawns.Reset();
  return 0;
}
