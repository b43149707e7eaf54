#pragma once
// A capturable spawn node on the map: wraps one of the spawn manager's
// nodes with its capture area, capture group and captured trigger, and says
// which action a unit may take there (score a carried flag, capture the
// node, or leave through it).
#include <cstdint>

#include "input/order_cursors.h"
#include "world/mode_object.h"

struct CSpawnNode;

inline constexpr uint32_t kScoreZoneKey = CrcStringConst("GameObject.ScoreZone");
inline constexpr uint32_t kCapSpawnKey = CrcStringConst("GameObject.CapSpawn");
inline constexpr uint32_t kDespawnNodeKey = CrcStringConst("GameObject.DespawnNode");

// Units within this height of the capture area count for blocking.
inline constexpr float kCaptureHeightTolerance = 1.5f;

class CCapturableSpawnNode final : public CModeItem, public CCursorTargetOwner {
 public:
  CCapturableSpawnNode(int32_t object_id, bool made_while_loading);
  ~CCapturableSpawnNode() override;
  // Binds the object to the node (placed at the node's first point), its
  // area, capture group and captured trigger, and offers the area to the
  // command cursor.
  void Setup(uint32_t node_name, uint32_t area_name, uint32_t group_name, uint32_t captured);
  void Reset() override;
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
  // The node is capturable, held by another faction, and no enemy of the
  // core (in the capture group, up, within 1.5 of the area's height) stands
  // in the area.
  bool CanCapture(const CCore* core) const;
  // A despawn node of the core's faction, whose side plays by a rules set.
  bool CanDespawn(const CCore* core) const;
  // No capture group, or the core is one of its members.
  bool InGroup(const CCore* core) const;
  // Hands the node to the unit's member script: to capture it, else to go
  // there (to score or to leave).
  void Use(CCore* core) override;
  CSpawnNode* Node() const;

  bool TargetAppliesTo(const CCore* owner) const override { return CanUse(owner); }
  int32_t TargetId() const override { return kModeTargetIdBase + id; }
  int32_t TargetPriority() const override { return 0; }
  uint32_t TargetKind() const override { return 0; }
  uint32_t TargetText(const CCore* owner) const override { return CanUse(owner) ? action_key : 0; }
  void ActivateTarget(CCore* owner) override { Use(owner); }

  uint32_t captured_trigger = 0;
  mutable uint32_t action_key = 0;
  uint32_t node = 0;  // the spawn node's name hash
  uint32_t area = 0;
  uint32_t group = 0;

 private:
  void ArmCursorTarget();
};
