/*
 * Decides whether an entry of the recent-explosions list has reached a watched place. Evaluate
 * takes one of three routes: a target group if its id is set, else a target unit, else the bare
 * point. The first two move centre_ to the actor before calling Accepts, which measures range from
 * it, and the walk stops at the first record that passes. Groups and units are kept as ids and
 * looked up again on each evaluation, so a target that cannot be found gives false.
 */
#include "script/explosion_trigger.h"

#include <bit>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "physics/collision_layers.h"
#include "physics/physics_manager.h"
#include "script/recent_explosions.h"
#include "script/script_registries.h"
#include "world/core.h"

REGISTER_EXPRESSION_FACTORY(CExplosionTrigger)

namespace {

// The kinds whose blast starts half a metre up for the line-of-sight test.
constexpr float kRaisedBlast = 0.5f;
// The kind that a kind-9 trigger also takes, and the bits the kind is saved in.
constexpr int32_t kNearKind = 8;
constexpr int32_t kFarKind = 9;
constexpr uint32_t kKindBits = 4;

bool RaisesBlast(int32_t kind) { return kind == 0 || kind == 1 || kind == 12; }

}  // namespace

CTrigger CExplosionTrigger::CreateForGroup(uint32_t target_group, float radius, int32_t kind) {
  return CTrigger(new CExplosionTrigger(0, target_group, radius, kind, 0, 0));
}

CTrigger CExplosionTrigger::CreateForGroupFrom(uint32_t target_group, float radius, int32_t kind,
                                               const CCore* source) {
  return CTrigger(new CExplosionTrigger(0, target_group, radius, kind, UnitIdOf(source), 0));
}

CTrigger CExplosionTrigger::CreateForUnitFromGroup(const CCore* target, float radius, int32_t kind,
                                                   uint32_t source_group) {
  return CTrigger(new CExplosionTrigger(UnitIdOf(target), 0, radius, kind, 0, source_group));
}

CTrigger CExplosionTrigger::CreateForUnitFrom(const CCore* target, float radius, int32_t kind, const CCore* source) {
  return CTrigger(new CExplosionTrigger(UnitIdOf(target), 0, radius, kind, UnitIdOf(source), 0));
}

CTrigger CExplosionTrigger::CreateAtPoint(const Vector3& centre, float radius, int32_t kind) {
  auto* trigger = new CExplosionTrigger(0, 0, radius, kind, 0, 0);
  trigger->centre_ = centre;
  return CTrigger(trigger);
}

// Reads nothing from the stream: the ids arrive in pass 3 and the centre, squared radius and kind
// in pass 5, overwriting these arguments.
CExpression* CExplosionTrigger::CreateForLoad(CBitStream&) {
  return new CExplosionTrigger(0, 0, 0.0f, kAnyKind, 0, 0);
}

bool CExplosionTrigger::Accepts(CRecentExplosion& record) const {
  // The new kind is written into the record itself, so the comparison below and a later
  // ReachesActor both see 9. This has to come before the kind test, or a kind-9 trigger would turn
  // a kind-8 record away.
  if (kind_ == kFarKind && record.kind == kNearKind) record.kind = kFarKind;
  if (kind_ != kAnyKind && kind_ != record.kind) return false;
  if (source_ != 0 && record.source_id != source_) return false;
  if (source_group_ != 0) {
    const CScriptGroup* group = FindScriptGroup(source_group_);
    if (group == nullptr || record.source_id == 0 || !group->ContainsUnit(FindUnitCore(record.source_id)))
      return false;
  }
  const float dx = centre_.x - record.position.x;
  const float dy = centre_.y - record.position.y;
  const float dz = centre_.z - record.position.z;
  // The squares are added, not the radii: an explosion of radius 3 and a trigger of radius 4 give
  // 9 + 16 = 25, so the reach is just under 5, not 7. At exactly 5 the strict comparison fails.
  return record.radius_squared + radius_squared_ > dx * dx + dy * dy + dz * dz;
}

// The ray ends at the weapon position for a soldier with a character and at the passed centre for
// other units. With a kind-12 blast at height 2.0 it starts from 2.5.
bool CExplosionTrigger::ReachesActor(const CRecentExplosion& record, const CCore* unit, const Vector3& centre) {
  Vector3 aim = centre;
  if (const CAISoldier* soldier = CoreSoldier(unit))
    if (const CHuman* character = soldier->Character()) character->GetWeaponPosition(&aim);
  const Vector4 from{record.position.x, record.position.y + (RaisesBlast(record.kind) ? kRaisedBlast : 0.0f),
                     record.position.z, 1.0f};
  const Vector4 to{aim.x, aim.y, aim.z, 1.0f};
  return !CPhysicsManager::Get().IsLineBlocked(&from, &to, collision_layer::kSightRay, 0);
}

bool CExplosionTrigger::AnyRecordReaches(const CCore* unit) {
  for (size_t i = 0; i < RecentExplosionCount(); ++i) {
    CRecentExplosion* record = MutableRecentExplosion(i);
    if (!Accepts(*record)) continue;
    // A unit that is not a soldier with a character is reached by range alone.
    const CAISoldier* soldier = unit != nullptr ? CoreSoldier(unit) : nullptr;
    if (unit == nullptr || soldier == nullptr || soldier->Character() == nullptr ||
        ReachesActor(*record, unit, centre_)) {
      // GetValue still holds the result stored before this evaluation, so the message appears when
      // the trigger turns true and not at every step it stays true.
      if (!GetValue())
        LOG_DEBUG(logcat::kScript, "explosion trigger: kind %d explosion at (%.2f, %.2f, %.2f) reaches %s %08X",
                  record->kind, static_cast<double>(record->position.x), static_cast<double>(record->position.y),
                  static_cast<double>(record->position.z), unit != nullptr ? "unit" : "point",
                  unit != nullptr ? unit->entity_id : 0u);
      return true;
    }
  }
  return false;
}

bool CExplosionTrigger::Evaluate(float) {
  if (target_group_ != 0) {
    const CScriptGroup* group = FindScriptGroup(target_group_);
    if (group == nullptr) return false;
    for (const CCore* member : group->units) {
      const CAIActor* actor = member != nullptr ? member->GetAIActor() : nullptr;
      if (actor == nullptr) continue;
      // Accepts reads centre_, so it must be set before the records are walked. On success it
      // stays at the member who was reached, and Centre() reports that position.
      centre_ = actor->GetPosition();
      // Every member is a watched unit: the line to him must be clear.
      for (size_t i = 0; i < RecentExplosionCount(); ++i) {
        CRecentExplosion* record = MutableRecentExplosion(i);
        if (Accepts(*record) && ReachesActor(*record, member, centre_)) {
          if (!GetValue())
            LOG_DEBUG(logcat::kScript, "explosion trigger: kind %d explosion reaches group %08X member %08X",
                      record->kind, target_group_, member->entity_id);
          return true;
        }
      }
    }
    return false;
  }
  const CCore* unit = nullptr;
  if (target_ != 0) {
    unit = FindUnitCore(target_);
    const CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    if (actor == nullptr) return false;
    centre_ = actor->GetPosition();
  }
  return AnyRecordReaches(unit);
}

void CExplosionTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 2) {
    WriteUnitRef(stream, target_);
    WriteUnitRef(stream, source_);
    WriteIdRef(stream, target_group_);
    WriteIdRef(stream, source_group_);
  } else if (pass == 3) {
    // loaded_with_target_ is set here and decides in pass 5 whether three floats are read, so pass
    // 3 must come first.
    target_ = ReadUnitRef(stream, &loaded_with_target_);
    source_ = ReadUnitRef(stream);
    target_group_ = ReadIdRef(stream);
    source_group_ = ReadIdRef(stream);
  } else if (pass == 4) {
    // The centre of a unit trigger is the unit's position, found again.
    if (FindUnitCore(target_) == nullptr) {
      stream.WriteFloat(centre_.x);
      stream.WriteFloat(centre_.y);
      stream.WriteFloat(centre_.z);
    }
    stream.WriteBits(std::bit_cast<uint32_t>(radius_squared_), 32);
    // Four bits hold kinds 0 to 15, which leaves room for kAnyKind (13); a larger kind would come
    // back as its low four bits.
    stream.WriteBits(static_cast<uint32_t>(kind_) & ((1u << kKindBits) - 1u), kKindBits);
  } else if (pass == 5) {
    if (!loaded_with_target_) {
      centre_.x = stream.ReadFloat();
      centre_.y = stream.ReadFloat();
      centre_.z = stream.ReadFloat();
    }
    radius_squared_ = std::bit_cast<float>(stream.ReadBits(32));
    kind_ = static_cast<int32_t>(stream.ReadBits(kKindBits));
  }
}

// With all ids zero the trigger now watches the origin and takes any kind from anyone; its own
// radius is zero, so only the explosion's radius decides.
void CExplosionTrigger::Reset() {
  centre_ = Vector3{0.0f, 0.0f, 0.0f};
  target_ = target_group_ = source_ = source_group_ = 0;
  radius_squared_ = 0.0f;
  kind_ = kAnyKind;
  loaded_with_target_ = false;
}
