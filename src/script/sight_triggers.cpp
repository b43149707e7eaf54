/*
 * Answers two questions for level scripts: whether a seer sees a target, and whether soldiers have
 * a line between them under the rules. The factories store ids, not pointers, and each test looks
 * the units up again. A test clears the result list, refills it with the units found and returns
 * whether it is non-empty, so answer and list agree. CSeeTrigger tests on every evaluation through
 * SeeTriggerSees, while CLDRTrigger counts down and calls Test once per period.
 */
#include "script/sight_triggers.h"

#include <bit>
#include <cmath>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/threat_list.h"
#include "core/serial/bit_stream.h"
#include "rules/line_of_sight.h"
#include "rules/side_relations.h"
#include "script/script_registries.h"
#include "world/core.h"
#include "world/render_services.h"
#include "world/world_services.h"

REGISTER_EXPRESSION_FACTORY(CSeeTrigger)
REGISTER_EXPRESSION_FACTORY(CLDRTrigger)

namespace {

// The threat entry's flag that marks a target as gone from sight.
constexpr uint32_t kThreatRemovedFlag = 0x2u;

// Runs between the units' positions, not the eye and sighted points of SeeTriggerSees, so the two
// triggers can differ on the same pair.
bool RulesLineOfSight(const CAIActor& a, const CAIActor& b) {
  const Vector3 from = a.GetPosition();
  const Vector3 to = b.GetPosition();
  const Vector4 pa{from.x, from.y, from.z, 1.0f};
  const Vector4 pb{to.x, to.y, to.z, 1.0f};
  return CheckLineOfSight(&pa, CSideRelations::Get(), &pb);
}

// The core's actor when it is an AI soldier.
CAIActor* SoldierActor(const CCore* core) {
  // A missing core, a core without an actor and a non-soldier all give null, so callers need one
  // check.
  CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
  return actor != nullptr && actor->AsSoldier() != nullptr ? actor : nullptr;
}

}  // namespace

// The seer's own sight is tested only when the flag is off and the target is not hostile to him; a
// hostile target is looked up in the threat list whatever the flag says.
bool SeeTriggerSees(CAIActor& seer, CAIActor& target, bool use_threat_list, float range) {
  if (!use_threat_list && !target.IsHostileTo(&seer)) {
    const Vector3 eye = seer.GetEyePoint(false);
    const Vector3 sighted = target.GetSightedPoint(eye);
    const float dx = sighted.x - eye.x;
    const float dy = sighted.y - eye.y;
    const float dz = sighted.z - eye.z;
    // Distance in three dimensions, unlike the flat one below: offsets of 2, 3 and 6 give 7, which
    // fails a sight range of 6.5.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > seer.GetSightRange()) return false;
    const CAIActor* soldier = seer.AsSoldier();
    // Only a soldier with a linked character must pass the view test; other seers go straight to
    // the world query.
    if (soldier != nullptr && static_cast<const CAISoldier*>(soldier)->IsCharacterLinked() &&
        !seer.TestView(sighted))
      return false;
    if (!CWorldQuery::Get().LineOfSight(eye, sighted)) return false;
  } else {
    // No line is tested on this path: an entry without the removed flag counts as seen. Flags of
    // 0x3 contain 0x2 and fail, flags of 0x1 pass.
    const CAIThreatEntry* entry = seer.threat_list.FindEntryForActor(&target);
    if (entry == nullptr || (entry->flags & kThreatRemovedFlag) != 0) return false;
  }
  // Exactly -1.0 turns the limit off; another negative range would reject every pair. A squared
  // distance of 25 gives 5, which passes a range of 5 and fails 4.9.
  if (range != -1.0f) {
    const Vector3 a = seer.GetBodyPosition();
    const Vector3 b = target.GetBodyPosition();
    if (std::sqrt(FlatDistanceSquared(a, b)) > range) return false;
  }
  return true;
}

// --- see ----------------------------------------------------------------------------

CTrigger CSeeTrigger::Create(const CCore* seer, const CCore* target, float range, bool use_threat_list) {
  return CTrigger(new CSeeTrigger(UnitIdOf(seer), 0, UnitIdOf(target), 0, range, use_threat_list));
}

CTrigger CSeeTrigger::CreateGroupToCore(uint32_t seer_group, const CCore* target, float range, bool use_threat_list) {
  return CTrigger(new CSeeTrigger(0, seer_group, UnitIdOf(target), 0, range, use_threat_list));
}

CTrigger CSeeTrigger::CreateCoreToGroup(const CCore* seer, uint32_t target_group, float range, bool use_threat_list) {
  return CTrigger(new CSeeTrigger(UnitIdOf(seer), 0, 0, target_group, range, use_threat_list));
}

CTrigger CSeeTrigger::CreateGroupToGroup(uint32_t seer_group, uint32_t target_group, float range,
                                         bool use_threat_list) {
  return CTrigger(new CSeeTrigger(0, seer_group, 0, target_group, range, use_threat_list));
}

CTrigger CSeeTrigger::CreateKindToCore(uint32_t seer_kind, const CCore* target, float range) {
  auto* trigger = new CSeeTrigger(0, 0, UnitIdOf(target), 0, range, true);
  trigger->seer_kind_ = seer_kind;
  return CTrigger(trigger);
}

CTrigger CSeeTrigger::CreateCoreToKind(const CCore* seer, uint32_t target_kind, float range) {
  auto* trigger = new CSeeTrigger(UnitIdOf(seer), 0, 0, 0, range, true);
  trigger->target_kind_ = target_kind;
  return CTrigger(trigger);
}

// Placeholder values only: passes 3 and 5 of Serialize replace them.
CExpression* CSeeTrigger::CreateForLoad(CBitStream&) { return new CSeeTrigger(0, 0, 0, 0, 0.0f, true); }

bool CSeeTrigger::Evaluate(float) {
  // Cleared first, so the early returns below leave an empty list beside their false answer.
  results_.Clear();
  const bool threat = use_threat_list_ != 0;
  // On either side a core id wins; the group is looked up only when the core id is 0.
  if (seer_core_ != 0) {
    CAIActor* seer = FindUnitActor(seer_core_);
    if (seer == nullptr) return false;
    if (target_core_ != 0) {
      CAIActor* target = FindUnitActor(target_core_);
      if (target == nullptr) return false;
      if (SeeTriggerSees(*seer, *target, threat, range_)) results_.Add(target_core_);
    } else if (const CScriptGroup* targets = FindScriptGroup(target_group_)) {
      for (const CCore* member : targets->units) {
        CAIActor* target = member != nullptr ? member->GetAIActor() : nullptr;
        if (target != nullptr && SeeTriggerSees(*seer, *target, threat, range_)) results_.Add(member);
      }
    }
  } else if (const CScriptGroup* seers = FindScriptGroup(seer_group_)) {
    if (target_core_ != 0) {
      CAIActor* target = FindUnitActor(target_core_);
      if (target == nullptr) return false;
      for (const CCore* member : seers->units) {
        CAIActor* seer = member != nullptr ? member->GetAIActor() : nullptr;
        if (seer != nullptr && SeeTriggerSees(*seer, *target, threat, range_)) {
          // One seer is enough: the target is added once and the remaining seers are not tested.
          results_.Add(target_core_);
          break;
        }
      }
    } else if (const CScriptGroup* targets = FindScriptGroup(target_group_)) {
      for (const CCore* a : seers->units) {
        CAIActor* seer = a != nullptr ? a->GetAIActor() : nullptr;
        if (seer == nullptr) continue;
        for (const CCore* b : targets->units) {
          CAIActor* target = b != nullptr ? b->GetAIActor() : nullptr;
          if (target != nullptr && SeeTriggerSees(*seer, *target, threat, range_)) results_.Add(b);
        }
      }
    }
  }
  return !results_.IsEmpty();
}

// Each reading pass must keep the order and widths of the writing pass before it. Pass 4 adds 8 +
// 8 + 1 + 32 = 49 bits here, and a kind keeps only its low byte: 0x105 would come back as 0x05.
void CSeeTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 2) {
    WriteUnitRef(stream, seer_core_);
    WriteUnitRef(stream, target_core_);
    WriteIdRef(stream, seer_group_);
    WriteIdRef(stream, target_group_);
  } else if (pass == 3) {
    seer_core_ = ReadUnitRef(stream);
    target_core_ = ReadUnitRef(stream);
    seer_group_ = ReadIdRef(stream);
    target_group_ = ReadIdRef(stream);
  } else if (pass == 4) {
    stream.WriteBits(seer_kind_ & 0xFFu, 8);
    stream.WriteBits(target_kind_ & 0xFFu, 8);
    stream.WriteBool(use_threat_list_ != 0);
    // The raw bits keep the range exact, which the comparison with -1.0 in SeeTriggerSees depends
    // on.
    stream.WriteBits(std::bit_cast<uint32_t>(range_), 32);
  } else if (pass == 5) {
    seer_kind_ = stream.ReadBits(8);
    target_kind_ = stream.ReadBits(8);
    use_threat_list_ = stream.ReadBool() ? 1 : 0;
    range_ = std::bit_cast<float>(stream.ReadBits(32));
  }
}

// Returns to the values CreateForLoad starts from, so the range becomes 0.0 and not the unlimited
// -1.0.
void CSeeTrigger::Reset() {
  seer_core_ = seer_group_ = seer_kind_ = 0;
  target_core_ = target_group_ = target_kind_ = 0;
  results_.Clear();
  range_ = 0.0f;
  use_threat_list_ = 1;
}

// --- line of sight ------------------------------------------------------------------

CTrigger CLDRTrigger::Create(const CCore* first, const CCore* second) {
  return CTrigger(new CLDRTrigger(UnitIdOf(first), 0, UnitIdOf(second), 0, 0));
}

CTrigger CLDRTrigger::CreateCoreToGroup(const CCore* first, uint32_t second_group) {
  return CTrigger(new CLDRTrigger(UnitIdOf(first), 0, 0, second_group, 0));
}

CTrigger CLDRTrigger::CreateGroupToGroup(uint32_t first_group, uint32_t second_group) {
  return CTrigger(new CLDRTrigger(0, first_group, 0, second_group, 0));
}

// A filter of 0 keeps both sides, 1 drops friendly units, 2 drops hostile ones and 3 drops
// everyone.
CTrigger CLDRTrigger::CreateAny(const CCore* first, uint32_t filter) {
  return CTrigger(new CLDRTrigger(UnitIdOf(first), 0, 0, 0, filter));
}

CExpression* CLDRTrigger::CreateForLoad(CBitStream&) { return new CLDRTrigger(0, 0, 0, 0, 0); }

bool CLDRTrigger::Evaluate(float step_seconds) {
  // With steps of 0.1 the countdown runs 0.33, 0.23, 0.13, 0.03 and then below 0, so the fourth
  // evaluation is the first to test.
  countdown_ = countdown_ - step_seconds;
  // Between tests the last answer stands: the value it stored, which a
  // loaded run restores with the countdown.
  if (countdown_ > 0.0f) return GetValue();
  // The overshoot is dropped, not carried over: one step of 1 second brings one test, not three.
  countdown_ = kPeriod;
  results_.Clear();
  Test();
  return !results_.IsEmpty();
}

// Only adds to the results, so it relies on Evaluate having cleared them. Each form returns when
// done, which keeps the wider forms after it from running too.
void CLDRTrigger::Test() {
  const CCore* first = FindUnitCore(first_core_);
  if (second_core_ != 0) {
    CAIActor* a = SoldierActor(first);
    CAIActor* b = SoldierActor(FindUnitCore(second_core_));
    if (a == nullptr || b == nullptr) return;
    // A pair reports its first unit, while the forms below report units of the second side.
    if (!a->IsDownOrDead() && !b->IsDownOrDead() && RulesLineOfSight(*a, *b)) results_.Add(first_core_);
    return;
  }
  const CScriptGroup* seconds = FindScriptGroup(second_group_);
  if (seconds != nullptr && first_core_ != 0) {
    CAIActor* a = SoldierActor(first);
    if (a == nullptr) return;
    for (const CCore* member : seconds->units) {
      CAIActor* b = SoldierActor(member);
      // The first unit may itself be in the group; without the last check he would be tested
      // against himself.
      if (b == nullptr || !IsCoreSpawned(member) || member == first) continue;
      if (RulesLineOfSight(*a, *b)) results_.Add(member);
    }
    return;
  }
  if (seconds != nullptr) {
    const CScriptGroup* firsts = FindScriptGroup(first_group_);
    if (firsts == nullptr) return;
    for (const CCore* m : firsts->units) {
      CAIActor* a = SoldierActor(m);
      if (a == nullptr || !IsCoreSpawned(m)) continue;
      for (const CCore* n : seconds->units) {
        CAIActor* b = SoldierActor(n);
        if (b == nullptr || !IsCoreSpawned(n) || n == m) continue;
        if (RulesLineOfSight(*a, *b)) results_.Add(n);
      }
    }
    return;
  }
  CAIActor* a = SoldierActor(first);
  if (a == nullptr) return;
  for (const CCore* unit : CSpawnManager::Get().cores) {
    CAIActor* b = SoldierActor(unit);
    if (b == nullptr || !IsCoreSpawned(unit) || unit == first) continue;
    const bool hostile = b->IsHostileTo(a);
    // Hostility is the scanned unit's towards the first one. With a filter of 2 a hostile unit
    // stops here and a friendly one passes both checks.
    if (hostile && (filter_ & kSkipHostile) != 0) continue;
    if (!hostile && (filter_ & kSkipFriendly) != 0) continue;
    if (b->IsDownOrDead()) continue;
    if (RulesLineOfSight(*a, *b)) results_.Add(unit);
  }
}

// A run saved with 0.13 left and stepped by 0.1 tests on its second evaluation after loading.
void CLDRTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 2) {
    WriteUnitRef(stream, second_core_);
    WriteUnitRef(stream, first_core_);
    WriteIdRef(stream, second_group_);
    WriteIdRef(stream, first_group_);
  } else if (pass == 3) {
    second_core_ = ReadUnitRef(stream);
    first_core_ = ReadUnitRef(stream);
    second_group_ = ReadIdRef(stream);
    first_group_ = ReadIdRef(stream);
  } else if (pass == 4) {
    stream.WriteBits(filter_ & 0xFFu, 8);
    stream.WriteBits(std::bit_cast<uint32_t>(countdown_), 32);
  } else if (pass == 5) {
    filter_ = stream.ReadBits(8);
    countdown_ = std::bit_cast<float>(stream.ReadBits(32));
  }
}

void CLDRTrigger::Reset() {
  filter_ = 0;
  results_.Clear();
  first_core_ = first_group_ = second_core_ = second_group_ = 0;
  countdown_ = kPeriod;
}
