#pragma once
// A capturable spawn node on the map: wraps one of the spawn manager's
// nodes with its capture area, capture group and captured trigger, and says
// which action a unit may take there (score a carried flag, capture the
// node, or leave through it).
#include <cstdint>

#include "world/mode_object.h"

struct CSpawnNode;

inline constexpr uint32_t kScoreZoneKey = CrcStringConst("GameObject.ScoreZone");
inline constexpr uint32_t kCapSpawnKey = CrcStringConst("GameObject.CapSpawn");
inline constexpr uint32_t kDespawnNodeKey = CrcStringConst("GameObject.DespawnNode");

class CCapturableSpawnNode final : public CModeItem {
 public:
  CCapturableSpawnNode(int32_t object_id, bool made_while_loading);
  // Binds the object to the node (placed at the node's first point), its
  // area, capture group and captured trigger.
  void Setup(uint32_t node_name, uint32_t area_name, uint32_t group_name, uint32_t captured);
  bool Serialize(CBitStream& stream, int pass) override;
  uint32_t ValueBits() const override { return CModeItem::ValueBits() + 32; }
  // The action key of the last CanUse (0: none applies).
  uint32_t GetTypeKey() const override { return action_key; }
  // The node is a score zone of the core's faction and the core carries a
  // flag: "GameObject.ScoreZone"; else a capturable node of another
  // faction: "GameObject.CapSpawn"; else a despawn node that takes the
  // core's faction: "GameObject.DespawnNode".
  bool CanUse(const CCore* core) const override;
  bool CanScore(const CCore* core) const;
  CSpawnNode* Node() const;

  uint32_t captured_trigger = 0;
  mutable uint32_t action_key = 0;
  uint32_t node = 0;  // the spawn node's name hash
  uint32_t area = 0;
  uint32_t group = 0;
};
