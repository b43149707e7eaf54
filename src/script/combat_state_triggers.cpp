/*
 * Evaluates the fighting state of one core or of a script group's members and keeps which units
 * matched. Threat, pinned and engaged share one base: a nonzero core id is watched alone, and only
 * a core id of 0 lets the group be used. Evaluate refills the result list and sets the result
 * core, which GetUnit and GetUnitList then hand to scripts, so those queries are meaningful only
 * after an evaluation. The death trigger stands apart, with a single soldier, a time limit and no
 * results.
 */
#include "script/combat_state_triggers.h"

#include <bit>

#include "ai/ai_actor.h"
#include "ai/ai_vehicle.h"
#include "ai/leader_record.h"
#include "ai/threat_list.h"
#include "core/serial/bit_stream.h"
#include "physics/vehicle.h"
#include "script/script_registries.h"
#include "world/core.h"

REGISTER_EXPRESSION_FACTORY(CThreatTrigger)
REGISTER_EXPRESSION_FACTORY(CPinnedTrigger)
REGISTER_EXPRESSION_FACTORY(CEngagedTrigger)
REGISTER_EXPRESSION_FACTORY(CDeathImminentTrigger)

namespace {

// Bit 7 of the record's flag byte: the unit is held down.
constexpr uint32_t kRecordPinnedBit = 0x80u;

// Adds every target core of the actor's threat list; answers its primary
// target's core id (0 for none).
uint32_t CollectThreats(CAIActor& actor, CUnitResultList& results) {
  // The whole list is collected whether or not there is a primary target, so the results can hold
  // cores even when the trigger answers false.
  for (const CAIThreatEntry& entry : actor.threat_list.Entries()) results.Add(entry.target_id);
  const CAIThreatEntry* primary = actor.threat_list.GetPrimaryTargetAny();
  return primary != nullptr ? primary->target_id : 0u;
}

}  // namespace

bool IsCommandRecordPinned(const CAIActor& soldier) {
  const CAILeaderRecord& record = soldier.GetLeaderRecord();
  // Either sign is enough: the suppressed state, or bit 7 of the flags whatever the state, so
  // flags of 0x81 count as pinned.
  return record.state == kCommandSuppressed || (record.flags & kRecordPinnedBit) != 0;
}

bool IsCommandRecordEngaged(const CAIActor& soldier) {
  const CAILeaderRecord& record = soldier.GetLeaderRecord();
  // Pinned implies engaged. The engaged state by itself needs a level above 0.
  return (record.state == kCommandEngaged && record.engaged_level > 0) || IsCommandRecordPinned(soldier);
}

void CCombatStateTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 2) {
    WriteUnitRef(stream, core_);
    // The group id follows only when the core is not found, while the reader tests the reference
    // it has just read against 0. Both must come to the same choice, or later reads would be
    // shifted by 32 bits.
    if (FindUnitCore(core_) == nullptr) stream.WriteBits(group_, 32);
  } else if (pass == 3) {
    core_ = ReadUnitRef(stream);
    group_ = core_ == 0 ? stream.ReadBits(32) : 0u;
  }
}

uint32_t CCombatStateTrigger::GetChecksum() const {
  uint32_t sum = CExpression::GetChecksum() ^ core_ ^ group_;
  // The members' ids go in as well, so the sum follows changes in the group's membership. XOR
  // makes their order irrelevant.
  if (const CScriptGroup* group = FindScriptGroup(group_))
    for (const CCore* member : group->units) sum ^= UnitIdOf(member);
  return sum;
}

void CCombatStateTrigger::Reset() {
  core_ = 0;
  group_ = 0;
  result_core_ = 0;
  results_.Clear();
}

// --- threat -------------------------------------------------------------------------

CTrigger CThreatTrigger::Create(const CCore* core) { return CTrigger(new CThreatTrigger(UnitIdOf(core), 0)); }

// The core id of 0 is what sends Evaluate to the group.
CTrigger CThreatTrigger::CreateForGroup(uint32_t group_id) { return CTrigger(new CThreatTrigger(0, group_id)); }

CExpression* CThreatTrigger::CreateForLoad(CBitStream&) { return new CThreatTrigger(0, 0); }

bool CThreatTrigger::Evaluate(float) {
  results_.Clear();
  uint32_t primary = 0;
  if (core_ != 0) {
    CAIActor* actor = FindUnitActor(core_);
    if (actor == nullptr) return false;
    primary = CollectThreats(*actor, results_);
  } else if (const CScriptGroup* group = FindScriptGroup(group_)) {
    for (const CCore* member : group->units) {
      CAIActor* actor = member != nullptr ? member->GetAIActor() : nullptr;
      if (actor == nullptr) continue;
      const uint32_t found = CollectThreats(*actor, results_);
      // The first member with a primary target decides the result core, but the walk goes on to
      // collect the other members' threats: primaries of 0, 7 and 9 give 7.
      if (primary == 0) primary = found;
    }
  } else {
    return false;
  }
  if (primary == 0) return false;
  // Written only on success, so after a false evaluation GetUnit still looks up the threat found
  // earlier.
  result_core_ = primary;
  return true;
}

// --- pinned and engaged -------------------------------------------------------------

namespace {

// The soldier test of the core, and for pinned the vehicle's state word.
template <class Test>
bool EvaluateCombatState(uint32_t core_id, uint32_t group_id, bool test_vehicle, Test test, CUnitResultList& results,
                         uint32_t& result_core) {
  // Both results are cleared first, so unlike the threat trigger a false answer leaves no earlier
  // unit behind.
  results.Clear();
  result_core = 0;
  if (core_id != 0) {
    CAIActor* actor = FindUnitActor(core_id);
    if (actor != nullptr && actor->AsSoldier() != nullptr) {
      if (test(*actor)) results.Add(core_id);
    } else if (test_vehicle && actor != nullptr && actor->AsVehicle() != nullptr) {
      // A vehicle is judged by its own state word, not by a command record, and only when the
      // caller asks for it.
      const CVehicle* vehicle = static_cast<CAIVehicle*>(actor->AsVehicle())->GetVehicle();
      if (vehicle != nullptr && (vehicle->state_word == 1 || vehicle->state_word == 2)) results.Add(core_id);
    }
  } else if (const CScriptGroup* group = FindScriptGroup(group_id)) {
    for (const CCore* member : group->units) {
      const CAIActor* actor = member != nullptr ? member->GetAIActor() : nullptr;
      // Group members are tested as soldiers only; a vehicle in the group does not count, even for
      // the pinned trigger.
      if (actor != nullptr && actor->AsSoldier() != nullptr && test(*actor)) results.Add(member);
    }
  }
  if (results.IsEmpty()) return false;
  // For a group the first entry of the list stands for all the matches; the full list stays
  // available through GetUnitList.
  result_core = results.First();
  return true;
}

}  // namespace

CTrigger CPinnedTrigger::Create(const CCore* core) { return CTrigger(new CPinnedTrigger(UnitIdOf(core), 0)); }

CTrigger CPinnedTrigger::CreateForGroup(uint32_t group_id) { return CTrigger(new CPinnedTrigger(0, group_id)); }

CExpression* CPinnedTrigger::CreateForLoad(CBitStream&) { return new CPinnedTrigger(0, 0); }

bool CPinnedTrigger::Evaluate(float) {
  // The true lets a single watched vehicle count as pinned; the engaged trigger passes false and
  // so answers for soldiers only.
  return EvaluateCombatState(core_, group_, true, IsCommandRecordPinned, results_, result_core_);
}

CTrigger CEngagedTrigger::Create(const CCore* core) { return CTrigger(new CEngagedTrigger(UnitIdOf(core), 0)); }

CTrigger CEngagedTrigger::CreateForGroup(uint32_t group_id) { return CTrigger(new CEngagedTrigger(0, group_id)); }

CExpression* CEngagedTrigger::CreateForLoad(CBitStream&) { return new CEngagedTrigger(0, 0); }

bool CEngagedTrigger::Evaluate(float) {
  return EvaluateCombatState(core_, group_, false, IsCommandRecordEngaged, results_, result_core_);
}

// --- death imminent -----------------------------------------------------------------

CTrigger CDeathImminentTrigger::Create(const CCore* core, float seconds) {
  return CTrigger(new CDeathImminentTrigger(UnitIdOf(core), seconds));
}

CExpression* CDeathImminentTrigger::CreateForLoad(CBitStream&) { return new CDeathImminentTrigger(0, 0.0f); }

bool CDeathImminentTrigger::Evaluate(float) {
  const CAIActor* actor = FindUnitActor(core_);
  if (actor == nullptr || actor->AsSoldier() == nullptr) return false;
  const float strength = actor->record.strength;
  const float rate = actor->record.change_rate;
  // Steady or rising strength never runs out; leaving here also keeps a rate of 0 out of the
  // division below.
  if (rate >= 0.0f) return false;
  // The rate is negative, so negating it gives a positive time: strength 30 at -5 per second
  // leaves 6 seconds, and a limit of 6 or more is true.
  const float left = strength / -rate;
  return seconds_ >= left;
}

void CDeathImminentTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  SerializeUnitRef(stream, pass, 2, core_);
  if (pass == 4) {
    // The float's bits are saved as they are, so the limit comes back exactly.
    stream.WriteBits(std::bit_cast<uint32_t>(seconds_), 32);
  } else if (pass == 5) {
    seconds_ = std::bit_cast<float>(stream.ReadBits(32));
  }
}
