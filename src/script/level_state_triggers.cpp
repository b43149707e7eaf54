/*
 * Answers script conditions about the level by looking up a spawn node, follow group or animated
 * prop on each evaluation and testing its state. The Create functions store the hash or key that a
 * script supplies, while CreateForLoad makes a blank object whose fields Serialize then fills from
 * the stream. Because no pointer to the level object is kept, the object may be absent or replaced
 * between evaluations, and an absent one makes the condition false. The bounding trigger differs
 * in that it resolves its actor once, at creation.
 */
#include "script/level_state_triggers.h"

#include <bit>

#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "core/serial/bit_stream.h"
#include "script/npc/group_manager.h"
#include "script/script.h"
#include "script/script_registries.h"
#include "world/anim_prop.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_EXPRESSION_FACTORY(CSpawnNodeDestroyedTrigger)
REGISTER_EXPRESSION_FACTORY(CCELevelTrigger)
REGISTER_EXPRESSION_FACTORY(CGroupAtMissionAreaTrigger)
REGISTER_EXPRESSION_FACTORY(CBoundingTrigger)
REGISTER_EXPRESSION_FACTORY(CAnimationTrigger)

namespace {

// Pass 4 writes the word and pass 5 reads it back; any other pass touches neither the stream nor
// the word, so the Serialize methods call this without testing the pass themselves.
void SerializeWord(CBitStream& stream, int pass, uint32_t& word) {
  if (pass == 4) {
    stream.WriteBits(word, 32);
  } else if (pass == 5) {
    word = stream.ReadBits(32);
  }
}

}  // namespace

// --- destroyed spawn node -----------------------------------------------------------

CTrigger CSpawnNodeDestroyedTrigger::Create(uint32_t node_name_hash) {
  auto* trigger = new CSpawnNodeDestroyedTrigger();
  trigger->node_name_ = node_name_hash;
  return CTrigger(trigger);
}

CExpression* CSpawnNodeDestroyedTrigger::CreateForLoad(CBitStream&) { return new CSpawnNodeDestroyedTrigger(); }

bool CSpawnNodeDestroyedTrigger::Evaluate(float) {
  // A name that matches no node gives false, the same answer as a node that is still standing.
  const CSpawnNode* node = CSpawnManager::Get().FindSpawnNode(node_name_);
  return node != nullptr && node->state == CSpawnNode::kDestroyed;
}

void CSpawnNodeDestroyedTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  // The node is found again by its name when evaluated.
  SerializeWord(stream, pass, node_name_);
}

// --- threat level ---------------------------------------------------------------------

CTrigger CCELevelTrigger::Create(float level1, float level2, uint32_t group_key, uint32_t target_hash) {
  auto* trigger = new CCELevelTrigger();
  trigger->level1_ = level1;
  trigger->level2_ = level2;
  trigger->group_key_ = group_key;
  trigger->target_hash_ = target_hash;
  return CTrigger(trigger);
}

CExpression* CCELevelTrigger::CreateForLoad(CBitStream&) { return new CCELevelTrigger(); }

bool CCELevelTrigger::Evaluate(float) {
  if (target_hash_ != kAllThreats) {
    // A single target is looked up as a script; its threat level is not
    // measured, so the answer is false.
    (void)CScript::FromId(FindNamedIndex(target_hash_));
    return false;
  }
  // This key is turned away before the group lookup, so it is false even if a follow group is
  // registered under it.
  if (group_key_ == kGod) return false;
  CGroupAI* group = CGroupManager::Get().FindFollowGroup(group_key_);
  if (group == nullptr || !group->TestCELevel()) return false;
  // Evaluating is more than a query here: each evaluation that gets this far visits the members'
  // threats again.
  group->VisitMemberThreats();
  return true;
}

void CCELevelTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  // The floats travel as their raw bits, so they come back exactly. In passes that do not read,
  // the copies return unchanged to the fields. The stream holds bare words without tags, so level2
  // before level1, then group and target, is a fixed order for writing and reading alike.
  uint32_t level2 = std::bit_cast<uint32_t>(level2_);
  uint32_t level1 = std::bit_cast<uint32_t>(level1_);
  SerializeWord(stream, pass, level2);
  SerializeWord(stream, pass, level1);
  SerializeWord(stream, pass, group_key_);
  SerializeWord(stream, pass, target_hash_);
  level2_ = std::bit_cast<float>(level2);
  level1_ = std::bit_cast<float>(level1);
}

// --- mission area ---------------------------------------------------------------------

CTrigger CGroupAtMissionAreaTrigger::Create(uint32_t group_key) {
  auto* trigger = new CGroupAtMissionAreaTrigger();
  trigger->group_key_ = group_key;
  return CTrigger(trigger);
}

CExpression* CGroupAtMissionAreaTrigger::CreateForLoad(CBitStream&) { return new CGroupAtMissionAreaTrigger(); }

bool CGroupAtMissionAreaTrigger::Evaluate(float) {
  const CGroupAI* group = CGroupManager::Get().FindFollowGroup(group_key_);
  // The null test must come first, since a key without a follow group is an ordinary case and
  // reads as not at the area.
  return group != nullptr && group->IsAtMissionArea();
}

void CGroupAtMissionAreaTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  SerializeWord(stream, pass, group_key_);
}

// --- animated props --------------------------------------------------------------------

CTrigger CAnimationTrigger::Create(uint32_t prop_name_hash) {
  auto* trigger = new CAnimationTrigger();
  trigger->prop_name_ = prop_name_hash;
  return CTrigger(trigger);
}

CExpression* CAnimationTrigger::CreateForLoad(CBitStream&) { return new CAnimationTrigger(); }

bool CAnimationTrigger::Evaluate(float) {
  // The cast gives null both for a missing prop and for an object of another type, so one test
  // below covers the two.
  const auto* prop = dynamic_cast<const CAnimProp*>(CWorldRegistry::Get().FindAnimProp(prop_name_));
  return prop != nullptr && (prop->AnimFlags() & CAnimProp::kPlaying) != 0;
}

void CAnimationTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  SerializeWord(stream, pass, prop_name_);
}

// --- bounding -------------------------------------------------------------------------

CTrigger CBoundingTrigger::Create(uint32_t actor_name_hash) {
  auto* trigger = new CBoundingTrigger();
  trigger->actor_name_ = actor_name_hash;
  // The handle is taken once, here, and is not part of what Serialize writes; only the name is
  // saved.
  trigger->actor_handle_ = CActorHandle::FromActor(CAIManager::Get().FindActorByName(actor_name_hash));
  return CTrigger(trigger);
}

CExpression* CBoundingTrigger::CreateForLoad(CBitStream&) { return new CBoundingTrigger(); }

void CBoundingTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  SerializeWord(stream, pass, actor_name_);
}
