// Reads arbitrary bits as the spawn manager's share of a whole-world
// snapshot (passes 1, 3 and 5) into a small level of two cores and a node:
// nothing null or unknown joins the queues or the live units, and no queue
// lists a core twice.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/spawn_encounter.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

namespace {

bool Sound(const std::vector<CCore*>& queue, const CCore* a, const CCore* b) {
  for (size_t i = 0; i < queue.size(); ++i) {
    if (queue[i] != a && queue[i] != b) return false;
    if (std::count(queue.begin(), queue.end(), queue[i]) != 1) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static CWaypointPath path;
  if (path.waypoints.empty()) {
    path.name_hash = 0x51;
    path.waypoints.resize(3);
  }
  CSpawnManager& spawns = CSpawnManager::Get();
  spawns.Reset();
  CCore a(0xA, nullptr);
  CCore b(0xB, nullptr);
  a.control_kind = b.control_kind = kCoreControlSoldier;
  spawns.AddCore(&a);
  spawns.AddCore(&b);
  CSpawnNode node;
  node.name_hash = 0x51;
  node.path = &path;
  spawns.spawn_nodes.push_back(&node);
  std::vector<uint8_t> bytes(data, data + size);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  for (int pass = 1; pass <= 5; pass += 2) spawns.Serialize(stream, pass);
  if (!Sound(spawns.spawn_queue, &a, &b) || !Sound(spawns.despawn_now, &a, &b) ||
      !Sound(spawns.despawn_delayed, &a, &b))
    std::abort();
  for (const CAIActor* actor : spawns.live_actors)
    if (actor == nullptr) std::abort();
  for (const CSpawnEncounter* encounter : spawns.encounters)
    for (const CCore* member : encounter->members)
      if (member != &a && member != &b) std::abort();
  spawns.Reset();
  return 0;
}
