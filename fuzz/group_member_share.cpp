// Reads untrusted bytes as a group member's share of a snapshot: its
// reference pass (the unit binding, then the spawn node it is bound to, by
// the name of the node's path) and its value pass (the enabled state, the
// destination, the two saved words and the five flags). The scene is the
// same on every run: ids on from a fresh start, a spawned core whose
// "CGroupMemberScript" is bound to its soldier in control mode 1, and one
// spawn node with a path of two points. A node the bytes name is either
// that node or none; the state read is written again.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "script/npc/entity_script.h"
#include "script/npc/group_member_script.h"
#include "script/waypoint_path.h"
#include "unit_script_scene.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The node first, so that it outlives the scene's release of the script.
  CSpawnNode node;
  node.name_hash = CrcStringConst("fuzz_node");
  CWaypointPath path;
  for (const float x : {2.0f, 4.0f}) {
    CWaypoint point;
    point.position = Vector3{x, 0.0f, 0.0f};
    path.waypoints.push_back(point);
  }
  node.SetPath(path);
  std::vector<CSpawnNode*>& nodes = CSpawnManager::Get().spawn_nodes;
  nodes.push_back(&node);
  {
    FuzzUnitScriptScene scene(CrcStringConst("fuzzed_member"), CrcStringConst("CGroupMemberScript"));
    CGroupMemberScript* member = scene.script->AsGroupMemberScript();
    if (member == nullptr) __builtin_trap();
    std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
    if (size > 0) std::memcpy(bytes.get(), data, size);
    CBitBuffer stream(bytes.get(), static_cast<uint32_t>(size), false);
    member->Serialize(stream, 3);
    TakeScriptLoadFault();
    if (member->SpawnNode() != nullptr && member->SpawnNode() != &node) __builtin_trap();
    if (member->GetActor() != nullptr && member->GetActor() != &scene.soldier) __builtin_trap();
    member->Serialize(stream, 5);
    TakeScriptLoadFault();
    if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
    if (SendUnitQueryEvent(member->ScriptId()) != member) __builtin_trap();
    CBitBuffer again(4096);
    member->Serialize(again, 2);
    member->Serialize(again, 4);
  }
  std::erase(nodes, &node);
  return 0;
}
