/*
 * Decides what a unit may do at a spawn node, offers that to the command cursor and turns the
 * choice into an order for the unit's member script. Setup, or pass 3 of Serialize, stores name
 * hashes and arms the cursor target; node, area box and group are then looked up by hash on every
 * query. CanUse picks the action and leaves its key in action_key for GetTypeKey and TargetText,
 * and Use runs CanUse again before it gives an order.
 */
#include "world/capturable_spawn_node.h"

#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "rules/side_relations.h"
#include "script/level_triggers.h"
#include "script/npc/group_manager.h"
#include "script/npc/group_member_script.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

namespace {

// Null stands both for an unknown name and for a record that is not a box.
const CLevelBoxRecord* AreaBox(uint32_t area) {
  return dynamic_cast<const CLevelBoxRecord*>(CScriptManager::Get().FindLevelTriggerRecord(area));
}

}  // namespace

CCapturableSpawnNode::CCapturableSpawnNode(int32_t object_id, bool made_while_loading)
    : CModeItem(object_id, made_while_loading) {
  type_id = kModeCapturableNode;
}

CCapturableSpawnNode::~CCapturableSpawnNode() { CCommandCursor::Get().RemoveTargetsWithKey(this); }

CSpawnNode* CCapturableSpawnNode::Node() const { return node != 0 ? CSpawnManager::Get().FindSpawnNode(node) : nullptr; }

void CCapturableSpawnNode::ArmCursorTarget() {
  CCommandCursor& cursor = CCommandCursor::Get();
  // Removing first makes a repeated call replace the target instead of adding a second one.
  // Without a box the object ends up with no target.
  cursor.RemoveTargetsWithKey(this);
  const CLevelBoxRecord* box = AreaBox(area);
  if (box == nullptr) return;
  // The unit is sent into the capture area.
  const CursorArea unit = CursorArea::OfBox(*box);
  cursor.AddTarget(this, &unit, &unit, false);
}

void CCapturableSpawnNode::Setup(uint32_t node_name, uint32_t area_name, uint32_t group_name, uint32_t captured) {
  captured_trigger = captured;
  node = node_name;
  area = area_name;
  // A group the level does not hold lets every unit capture (InGroup).
  group = group_name;
  // The position is left alone when the hash finds no node. Arming comes last because it reads the
  // area stored above.
  if (const CSpawnNode* spawn_node = Node()) SetPosition(spawn_node->Position());
  ArmCursorTarget();
}

void CCapturableSpawnNode::Reset() {
  CModeItem::Reset();
  type_id = kModeCapturableNode;
  node = area = group = captured_trigger = 0;
  action_key = 0;
  CCommandCursor::Get().RemoveTargetsWithKey(this);
}

bool CCapturableSpawnNode::InGroup(const CCore* core) const {
  // Group 0 admits everyone, even a null core; a null core fails only when the group exists.
  if (group == 0) return true;
  const auto* found = CGroupManager::Get().FindGroup(group);
  return found == nullptr || (core != nullptr && found->ContainsUnit(core));
}

bool CCapturableSpawnNode::CanScore(const CCore* core) const {
  const CSpawnNode* spawn_node = Node();
  return core != nullptr && spawn_node != nullptr && CanScoreAtNode(core, spawn_node);
}

bool CCapturableSpawnNode::CanCapture(const CCore* core) const {
  const CSpawnNode* spawn_node = Node();
  if (core == nullptr || spawn_node == nullptr || spawn_node->state != 0 || !spawn_node->capturable) return false;
  if (spawn_node->owner_faction == core->GetFaction() || core->GetGroupMemberScript() == nullptr) return false;
  if (!InGroup(core)) return false;
  const CLevelBoxRecord* box = AreaBox(area);
  if (box == nullptr) return true;
  // One standing enemy is enough to refuse the capture. Actors outside the capture group neither
  // capture nor block.
  for (const CAIActor* actor : CSpawnManager::Get().live_actors) {
    if (actor == nullptr || actor->IsOutOfAction() || actor->core == nullptr) continue;
    const Vector3 at = actor->GetPosition();
    if (!BoxContainsPoint(*box, at)) continue;
    // Height is measured from the box centre: with the centre at y 10, an enemy at 11.4 blocks and
    // one at 11.6 does not, even if the box contains both.
    const float height = at.y - box->Centre().y;
    if (height > kCaptureHeightTolerance || height < -kCaptureHeightTolerance) continue;
    if (!InGroup(actor->core) || actor->core->GetFaction() == core->GetFaction()) continue;
    return false;  // an enemy holds the area
  }
  return true;
}

bool CCapturableSpawnNode::CanDespawn(const CCore* core) const {
  const CSpawnNode* spawn_node = Node();
  return core != nullptr && spawn_node != nullptr && NodeAllowsFaction(spawn_node, core->GetFaction()) &&
         spawn_node->despawn_node && CSideRelations::Get().GetRulesSet(core->GetSide()) != 0;
}

bool CCapturableSpawnNode::CanUse(const CCore* core) const {
  // Cleared first, so a refusal never leaves the previous unit's key behind. The key belongs to
  // the last core asked about, even though the method is const.
  action_key = 0;
  const CSpawnNode* spawn_node = Node();
  if (core == nullptr || spawn_node == nullptr || AreaBox(area) == nullptr || spawn_node->state != 0) return false;
  if (CanScore(core)) {
    action_key = kScoreZoneKey;
  } else if (CanCapture(core)) {
    action_key = kCapSpawnKey;
  } else if (CanDespawn(core)) {
    action_key = kDespawnNodeKey;
  }
  return action_key != 0;
}

void CCapturableSpawnNode::Use(CCore* core) {
  if (!CanUse(core)) return;
  CSpawnNode* spawn_node = Node();
  CGroupMemberScript* script = core->GetGroupMemberScript();
  if (spawn_node == nullptr || script == nullptr) return;
  if (CanCapture(core)) {
    LOG_INFO("gamemode", "capturable node %d: %08X sent to capture 0x%08X", id, core->entity_id, node);
    // StartCapture and DespawnAtNode are the two orders; scoring and leaving share the second.
    script->StartCapture(spawn_node);
  } else if (CanDespawn(core) || CanScore(core)) {
    LOG_INFO("gamemode", "capturable node %d: %08X sent to 0x%08X", id, core->entity_id, node);
    script->DespawnAtNode(spawn_node);
  }
}

bool CCapturableSpawnNode::Serialize(CBitStream& stream, int pass) {
  if (!CModeItem::Serialize(stream, pass)) return false;
  switch (pass) {
    case 0:
      // Passes 0 and 1 carry the value that changes in play, passes 2 and 3 the three names. Each
      // read must keep the order of its write.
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
      // Three hashes of 32 bits make 96; a shorter stream fails before any of them is overwritten.
      if (ModeBitsLeft(stream) < 96) return false;
      node = stream.ReadBits(32);
      group = stream.ReadBits(32);
      area = stream.ReadBits(32);
      ArmCursorTarget();
      return true;
    default:
      return true;
  }
}
