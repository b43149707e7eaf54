#include "world/capturable_spawn_node.h"

#include "core/serial/bit_stream.h"
#include "world/core.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

CCapturableSpawnNode::CCapturableSpawnNode(int32_t object_id, bool made_while_loading)
    : CModeItem(object_id, made_while_loading) {
  type_id = kModeCapturableNode;
}

CSpawnNode* CCapturableSpawnNode::Node() const { return node != 0 ? CSpawnManager::Get().FindSpawnNode(node) : nullptr; }

void CCapturableSpawnNode::Setup(uint32_t node_name, uint32_t area_name, uint32_t group_name, uint32_t captured) {
  captured_trigger = captured;
  node = node_name;
  area = area_name;
  group = group_name;
  if (const CSpawnNode* spawn_node = Node()) SetPosition(spawn_node->Position());
}

bool CCapturableSpawnNode::CanScore(const CCore* core) const {
  const CSpawnNode* spawn_node = Node();
  return core != nullptr && spawn_node != nullptr && CanScoreAtNode(core, spawn_node);
}

bool CCapturableSpawnNode::CanUse(const CCore* core) const {
  action_key = 0;
  const CSpawnNode* spawn_node = Node();
  if (core == nullptr || spawn_node == nullptr || spawn_node->state != 0) return false;
  if (CanScore(core)) {
    action_key = kScoreZoneKey;
  } else if (spawn_node->capturable && spawn_node->owner_faction != core->GetFaction()) {
    action_key = kCapSpawnKey;
  } else if (spawn_node->despawn_node && NodeAllowsFaction(spawn_node, core->GetFaction())) {
    action_key = kDespawnNodeKey;
  }
  return action_key != 0;
}

bool CCapturableSpawnNode::Serialize(CBitStream& stream, int pass) {
  if (!CModeItem::Serialize(stream, pass)) return false;
  switch (pass) {
    case 0:
      stream.WriteBits(captured_trigger, 32);
      return true;
    case 1:
      captured_trigger = stream.ReadBits(32);
      return true;
    case 2:
      stream.WriteBits(node, 32);
      stream.WriteBits(group, 32);
      stream.WriteBits(area, 32);
      return true;
    case 3:
      if (ModeBitsLeft(stream) < 96) return false;
      node = stream.ReadBits(32);
      group = stream.ReadBits(32);
      area = stream.ReadBits(32);
      return true;
    default:
      return true;
  }
}
