/*
 * Collects the units that stand within a horizontal radius of a unit, a group or a point. Each
 * Evaluate empties the result list, adds the units that pass the distance test and answers whether
 * any were found. The list then stays for GetUnit and GetUnitList until the next evaluation or
 * Reset. Units, groups and the proximity trigger's point are held by id and looked up on each
 * evaluation, while a locator keeps a copy of its position.
 */
#include "script/proximity_triggers.h"

#include <bit>

#include "ai/ai_actor.h"
#include "core/serial/bit_stream.h"
#include "script/script_manager.h"
#include "script/script_registries.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_EXPRESSION_FACTORY(CProximityTrigger)
REGISTER_EXPRESSION_FACTORY(CLocatorTrigger)

namespace {

// The actor of a core that is neither missing nor down or dead.
const CAIActor* StandingActor(const CCore* core) {
  const CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
  return actor != nullptr && !actor->IsDownOrDead() ? actor : nullptr;
}

// An unknown name gives the origin. The locator factories store the position returned here and not
// the name, so a locator does not follow the point afterwards.
Vector3 PointOf(uint32_t point_name) {
  const CNamedPoint* point = FindScriptPoint(point_name);
  return point != nullptr ? point->position : Vector3{0.0f, 0.0f, 0.0f};
}

}  // namespace

// --- proximity ----------------------------------------------------------------------

CTrigger CProximityTrigger::Create(uint32_t subject_id, float radius, uint32_t object_id) {
  auto* trigger = new CProximityTrigger();
  // The ids are sorted into their forms once, here. A form that is not found is stored as 0 and is
  // not tried again under the given id, even if such a unit or group appears later.
  trigger->subject_core_ = UnitIdOf(FindUnitCore(subject_id));
  trigger->subject_group_ = FindScriptGroup(subject_id) != nullptr ? subject_id : 0u;
  trigger->subject_point_ = FindScriptPoint(subject_id) != nullptr ? subject_id : 0u;
  trigger->object_core_ = UnitIdOf(FindUnitCore(object_id));
  trigger->object_group_ = FindScriptGroup(object_id) != nullptr ? object_id : 0u;
  // Squaring lets the passes compare without a square root; a radius of 10 is kept as 100.
  trigger->radius_squared_ = radius * radius;
  return CTrigger(trigger);
}

CTrigger CProximityTrigger::CreateForCore(const CCore* core, float radius, uint32_t filter) {
  auto* trigger = new CProximityTrigger();
  // The object ids stay 0, which leads SubjectCorePass to its any-unit branch, the one place where
  // the filter is read.
  trigger->subject_core_ = UnitIdOf(core);
  trigger->radius_squared_ = radius * radius;
  trigger->filter_ = filter;
  return CTrigger(trigger);
}

CExpression* CProximityTrigger::CreateForLoad(CBitStream&) { return new CProximityTrigger(); }

bool CProximityTrigger::Evaluate(float) {
  // The passes only add, so units of the previous evaluation have to go first.
  results_.Clear();
  // The three tests are independent: an id that named both a core and a group runs both passes
  // into one list.
  if (const CCore* subject = FindUnitCore(subject_core_)) SubjectCorePass(*subject);
  if (const CScriptGroup* group = FindScriptGroup(subject_group_)) SubjectGroupPass(*group);
  if (const CNamedPoint* point = FindScriptPoint(subject_point_)) SubjectPointPass(point->position);
  return !results_.IsEmpty();
}

void CProximityTrigger::SubjectCorePass(const CCore& subject) {
  const CAIActor* me = StandingActor(&subject);
  // A subject that is down or dead finds nobody.
  if (me == nullptr) return;
  const Vector3 at = me->GetPosition();
  // The limit itself is outside: with radius 5, a unit at dx 3 and dz 4 gives 25, which is not
  // below 25.
  auto within = [&](const CAIActor* actor) {
    return FlatDistanceSquared(actor->GetPosition(), at) < radius_squared_;
  };
  // A single object core takes precedence in this pass, and the object group is then not looked
  // at. The group and point passes can use both.
  if (object_core_ != 0) {
    const CCore* object = FindUnitCore(object_core_);
    const CAIActor* actor = StandingActor(object);
    if (actor != nullptr && within(actor)) results_.Add(object);
  } else if (const CScriptGroup* group = FindScriptGroup(object_group_)) {
    for (const CCore* member : group->units) {
      // Group members need only be spawned and have an actor. Unlike the single object above, one
      // that is down still counts.
      if (!IsCoreSpawned(member) || member == &subject || member->GetAIActor() == nullptr) continue;
      if (within(member->GetAIActor())) results_.Add(member);
    }
  } else {
    // Reached when there is no object core and no object group is found.
    for (const CCore* unit : CSpawnManager::Get().cores) {
      if (!IsCoreSpawned(unit) || unit == &subject || unit->GetAIActor() == nullptr) continue;
      const CAIActor* actor = unit->GetAIActor();
      // The other unit is asked whether it is hostile to the subject, not the reverse. Filter 0
      // keeps everyone, 1 only hostile units, 2 only the rest, and 3 nobody.
      const bool hostile = actor->IsHostileTo(me);
      if (hostile && (filter_ & kSkipHostile) != 0) continue;
      if (!hostile && (filter_ & kSkipFriendly) != 0) continue;
      if (!actor->IsDownOrDead() && within(actor)) results_.Add(unit);
    }
  }
}

void CProximityTrigger::SubjectGroupPass(const CScriptGroup& subject) {
  // Against a single object the results are the subject group's members near it; against an object
  // group, below, they are the object group's members.
  if (object_core_ != 0) {
    const CCore* object = FindUnitCore(object_core_);
    const CAIActor* target = object != nullptr ? object->GetAIActor() : nullptr;
    // The object needs an actor but may be down. Without one the whole pass ends, so the object
    // group is not tried either.
    if (target == nullptr) return;
    for (const CCore* member : subject.units) {
      if (!IsCoreSpawned(member) || member == object || member->GetAIActor() == nullptr) continue;
      if (FlatDistanceSquared(member->GetAIActor()->GetPosition(), target->GetPosition()) < radius_squared_)
        results_.Add(member);
    }
  }
  const CScriptGroup* objects = FindScriptGroup(object_group_);
  if (objects == nullptr) return;
  // Every pair is tested, so groups of 5 and 8 units cost up to 40 distance checks, and a unit
  // near several subject members is handed to Add once for each.
  for (const CCore* a : subject.units) {
    if (!IsCoreSpawned(a) || a->GetAIActor() == nullptr) continue;
    for (const CCore* b : objects->units) {
      // A unit that belongs to both groups would be at distance 0 from itself, so that pair is
      // left out.
      if (!IsCoreSpawned(b) || b == a || b->GetAIActor() == nullptr) continue;
      if (FlatDistanceSquared(b->GetAIActor()->GetPosition(), a->GetAIActor()->GetPosition()) < radius_squared_)
        results_.Add(b);
    }
  }
}

void CProximityTrigger::SubjectPointPass(const Vector3& point) {
  const CCore* object = FindUnitCore(object_core_);
  // StandingActor accepts a null core, so an object that is missing needs no test of its own.
  if (const CAIActor* actor = StandingActor(object))
    if (FlatDistanceSquared(actor->GetPosition(), point) < radius_squared_) results_.Add(object);
  if (const CScriptGroup* group = FindScriptGroup(object_group_)) {
    for (const CCore* member : group->units) {
      if (!IsCoreSpawned(member) || member->GetAIActor() == nullptr) continue;
      if (FlatDistanceSquared(member->GetAIActor()->GetPosition(), point) < radius_squared_) results_.Add(member);
    }
  }
}

void CProximityTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 2) {
    WriteUnitRef(stream, object_core_);
    WriteUnitRef(stream, subject_core_);
    WriteIdRef(stream, subject_point_);
    WriteIdRef(stream, object_group_);
    WriteIdRef(stream, subject_group_);
  } else if (pass == 3) {
    // The reads must keep the order of pass 2, since the stream carries no field names.
    object_core_ = ReadUnitRef(stream);
    subject_core_ = ReadUnitRef(stream);
    subject_point_ = ReadIdRef(stream);
    object_group_ = ReadIdRef(stream);
    subject_group_ = ReadIdRef(stream);
  } else if (pass == 4) {
    stream.WriteBits(filter_ & 0xFFu, 8);
    stream.WriteBits(std::bit_cast<uint32_t>(radius_squared_), 32);
  } else if (pass == 5) {
    // The value stays as saved, so a loaded run answers as the saved one.
    filter_ = stream.ReadBits(8);
    radius_squared_ = std::bit_cast<float>(stream.ReadBits(32));
  }
}

uint32_t CProximityTrigger::GetChecksum() const {
  return CExpression::GetChecksum() ^ subject_point_ ^ subject_core_ ^ object_core_ ^
         std::bit_cast<uint32_t>(radius_squared_) ^ filter_;
}

void CProximityTrigger::Reset() {
  subject_core_ = subject_point_ = subject_group_ = 0;
  object_core_ = object_group_ = 0;
  radius_squared_ = 0.0f;
  filter_ = 0;
  results_.Clear();
}

// --- locator ------------------------------------------------------------------------

CTrigger CLocatorTrigger::Create(const Vector3& point, uint32_t flag, float radius) {
  // Core id 0 makes Evaluate go through all units of the spawn manager.
  return CTrigger(new CLocatorTrigger(point, 0, flag, radius));
}

CTrigger CLocatorTrigger::CreateAtNamedPoint(uint32_t point_name, uint32_t flag, float radius) {
  return CTrigger(new CLocatorTrigger(PointOf(point_name), 0, flag, radius));
}

CTrigger CLocatorTrigger::CreateForCore(const Vector3& point, const CCore* core, float radius) {
  // The id has to be nonzero to bind the trigger to one unit, since Evaluate takes 0 as all units.
  return CTrigger(new CLocatorTrigger(point, UnitIdOf(core), 0, radius));
}

CTrigger CLocatorTrigger::CreateForCoreAtNamedPoint(uint32_t point_name, const CCore* core, float radius) {
  return CTrigger(new CLocatorTrigger(PointOf(point_name), UnitIdOf(core), 0, radius));
}

CExpression* CLocatorTrigger::CreateForLoad(CBitStream&) {
  return new CLocatorTrigger(Vector3{0.0f, 0.0f, 0.0f}, 0, 0, 0.0f);
}

bool CLocatorTrigger::Evaluate(float) {
  results_.Clear();
  // Unlike the proximity test, the limit counts as inside: radius 5 with dx 3 and dz 4 gives 25,
  // which passes.
  auto test = [&](const CCore* core) {
    const CAIActor* actor = StandingActor(core);
    if (actor != nullptr && FlatDistanceSquared(actor->GetBodyPosition(), point_) <= radius_squared_)
      results_.Add(core);
  };
  if (core_ != 0) {
    const CCore* core = FindUnitCore(core_);
    // The results are already empty here, so GetUnit does not keep returning a unit that is no
    // longer spawned.
    if (!IsCoreSpawned(core)) return false;
    test(core);
  } else {
    // The loop runs over a copy of the vector, so a change to the manager's list could not
    // invalidate its iterators.
    const std::vector<CCore*> cores = CSpawnManager::Get().cores;
    for (const CCore* core : cores) test(core);
  }
  return !results_.IsEmpty();
}

void CLocatorTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  SerializeUnitRef(stream, pass, 2, core_);
  if (pass == 4) {
    stream.WriteBits(flag_ & 0xFFu, 8);
    stream.WriteFloat(point_.x);
    stream.WriteFloat(point_.y);
    stream.WriteFloat(point_.z);
    stream.WriteBits(std::bit_cast<uint32_t>(radius_squared_), 32);
  } else if (pass == 5) {
    flag_ = stream.ReadBits(8);
    point_.x = stream.ReadFloat();
    point_.y = stream.ReadFloat();
    point_.z = stream.ReadFloat();
    // Assigned directly because the saved value is already squared; the constructor would square
    // it again.
    radius_squared_ = std::bit_cast<float>(stream.ReadBits(32));
  }
}

uint32_t CLocatorTrigger::GetChecksum() const {
  // Float addition depends on order in its last bits, so the order z, y, x has to stay for
  // checksums to match.
  const float sum = point_.z + point_.y + point_.x;
  return CExpression::GetChecksum() ^ std::bit_cast<uint32_t>(sum) ^ core_ ^ flag_ ^
         std::bit_cast<uint32_t>(radius_squared_);
}

void CLocatorTrigger::Reset() {
  flag_ = 0;
  radius_squared_ = 0.0f;
  core_ = 0;
  results_.Clear();
}
