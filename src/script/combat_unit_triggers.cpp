/*
 * Evaluates conditions on a single unit, named by an entity id that the shared base class keeps
 * and saves. The busy, threat and locator triggers look the unit up again at each evaluation and
 * go on to its AI actor, so a unit that is missing, not spawned or without an actor makes them
 * false rather than failing. Busy walks the actor's action lists, threat reads its threat list,
 * and locator measures its distance from a point.
 */
#include "script/combat_unit_triggers.h"

#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/ai_actor.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"
#include "script/script_registries.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_EXPRESSION_FACTORY(CBusyTrigger)
REGISTER_EXPRESSION_FACTORY(CThreatTrigger)
REGISTER_EXPRESSION_FACTORY(COutOfAmmoTrigger)
REGISTER_EXPRESSION_FACTORY(CLocatorTrigger)

namespace {
uint32_t EntityOf(const CCore* core) { return core != nullptr ? core->entity_id : 0; }

// A core that exists but is not in the spawned state is treated like no unit at all, which spares
// the callers that test.
CAIActor* ActorOf(const CCore* core) {
  if (core == nullptr || core->spawn_state != CCore::kSpawned) return nullptr;
  return core->GetAIActor();
}
}  // namespace

// --- busy -------------------------------------------------------------------------

CTrigger CBusyTrigger::Create(const CCore* core, uint32_t team_flag) {
  NoteStandIn("CBusyTrigger::Create");
  return CTrigger(new CBusyTrigger(EntityOf(core), team_flag));
}

CExpression* CBusyTrigger::CreateForLoad(CBitStream&) { return new CBusyTrigger(0, 0); }

bool CBusyTrigger::Evaluate(float) {
  const CAIActor* actor = ActorOf(GetUnit());
  if (actor == nullptr) return false;
  // An unfinished action that is neither local nor both background and
  // yielding keeps the unit busy.
  const CAIActionManager& table = CAIActionManager::Get();
  // Every action list is searched, and the first action that holds the unit ends the search.
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const auto* node = actor->List(list).Head(); node != nullptr; node = node->next) {
      const CAIAction* action = table.Find(node->value);
      // The lists hold ids, so an entry may no longer have an action in the table; such entries
      // are passed over like finished and local ones.
      if (action == nullptr || action->IsFinished() || action->IsLocal()) continue;
      // One flag alone does not excuse an action: background without yielding still makes the unit
      // busy.
      if (!action->HasFlag(kActionBackground) || !action->HasFlag(kActionYielding)) return true;
    }
  }
  return false;
}

void CBusyTrigger::Serialize(CBitStream& stream, int pass) {
  CUnitWordTrigger::Serialize(stream, pass);
  // The base writes its part first and the flag follows as one bit; reading must keep that order.
  if (pass == 4) {
    stream.WriteBool(team_flag_ != 0);
  } else if (pass == 5) {
    team_flag_ = stream.ReadBool() ? 1 : 0;
  }
}

// --- threat -----------------------------------------------------------------------

CTrigger CThreatTrigger::Create(const CCore* core) {
  NoteStandIn("CThreatTrigger::Create");
  return CTrigger(new CThreatTrigger(EntityOf(core)));
}

CExpression* CThreatTrigger::CreateForLoad(CBitStream&) { return new CThreatTrigger(0); }

bool CThreatTrigger::Evaluate(float) {
  // Cleared before the early returns, so GetUnit answers null after a false evaluation.
  threat_ = 0;
  // The base's GetUnit must be named here. This class overrides it to return the threat, so a
  // plain call would look up the id just set to 0 instead of the watched unit.
  CAIActor* actor = ActorOf(CUnitWordTrigger::GetUnit());
  if (actor == nullptr || actor->IsOutOfAction()) return false;
  const CAIThreatEntry* entry = actor->threat_list.GetPrimaryTarget();
  if (entry == nullptr || entry->target_id == 0) return false;
  threat_ = entry->target_id;
  return true;
}

// The threat's id is not saved, so after loading this answers null until the next evaluation finds
// a threat.
CCore* CThreatTrigger::GetUnit() const { return threat_ != 0 ? CSpawnManager::Get().FindCore(threat_) : nullptr; }

// --- out of ammunition ------------------------------------------------------------

CTrigger COutOfAmmoTrigger::Create(const CCore* core) {
  NoteStandIn("COutOfAmmoTrigger::Create");
  return CTrigger(new COutOfAmmoTrigger(EntityOf(core)));
}

CExpression* COutOfAmmoTrigger::CreateForLoad(CBitStream&) { return new COutOfAmmoTrigger(0); }

bool COutOfAmmoTrigger::Evaluate(float) { return false; }

// --- locator ----------------------------------------------------------------------

CTrigger CLocatorTrigger::Create(const CCore* core, const Vector3& point, float radius) {
  NoteStandIn("CLocatorTrigger::Create");
  return CTrigger(new CLocatorTrigger(EntityOf(core), point, radius));
}

// The zeros hold only until Serialize reads the saved unit, point and radius.
CExpression* CLocatorTrigger::CreateForLoad(CBitStream&) {
  return new CLocatorTrigger(0, Vector3{0.0f, 0.0f, 0.0f}, 0.0f);
}

bool CLocatorTrigger::Evaluate(float) {
  const CAIActor* actor = ActorOf(GetUnit());
  if (actor == nullptr) return false;
  const Vector3 at = actor->GetPosition();
  const float dx = at.x - point_.x;
  const float dy = at.y - point_.y;
  const float dz = at.z - point_.z;
  // Comparing squares avoids a square root. Height counts too, and the edge is inside: a unit
  // offset by (3, 4, 0) from the point gives 25, which meets a radius of 5.
  const float squared = dx * dx + dy * dy + dz * dz;
  return squared <= radius_ * radius_;
}

void CLocatorTrigger::Serialize(CBitStream& stream, int pass) {
  CUnitWordTrigger::Serialize(stream, pass);
  if (pass == 4) {
    // Pass 5 must read these four floats in the same order, after the base's part.
    stream.WriteFloat(point_.x);
    stream.WriteFloat(point_.y);
    stream.WriteFloat(point_.z);
    stream.WriteFloat(radius_);
  } else if (pass == 5) {
    point_.x = stream.ReadFloat();
    point_.y = stream.ReadFloat();
    point_.z = stream.ReadFloat();
    radius_ = stream.ReadFloat();
  }
}
