/*
 * Finds soldiers whose weapon timer runs near a listener, and grenades coming down near an
 * observer. Both triggers keep units as ids and resolve them in Evaluate; their results are
 * rebuilt there and are not saved. The bullet trigger takes a unit, a group or a fixed point as
 * listener and passes each position to Listen, which gathers shooters through Heard. The grenade
 * trigger runs the live projectiles through a chain of filters and averages what remains.
 */
#include "script/gunfire_triggers.h"

#include <bit>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_vehicle.h"
#include "core/serial/bit_stream.h"
#include "physics/vehicle.h"
#include "script/npc/entity_script.h"
#include "script/script_registries.h"
#include "world/core.h"
#include "world/projectile.h"
#include "world/world_services.h"

REGISTER_EXPRESSION_FACTORY(CBulletSoundTrigger)
REGISTER_EXPRESSION_FACTORY(CGrenadeDetectTrigger)

// --- bullet sound -------------------------------------------------------------------

CTrigger CBulletSoundTrigger::Create(const Vector3& point, const CCore* shooter, float radius) {
  auto* trigger = new CBulletSoundTrigger(0, 0, UnitIdOf(shooter), 0, radius);
  trigger->point_ = point;
  return CTrigger(trigger);
}

CTrigger CBulletSoundTrigger::CreateGroupToGroup(uint32_t listener_group, uint32_t shooter_group, float radius) {
  return CTrigger(new CBulletSoundTrigger(0, listener_group, 0, shooter_group, radius));
}

CTrigger CBulletSoundTrigger::CreateGroupToCore(uint32_t listener_group, const CCore* shooter, float radius) {
  return CTrigger(new CBulletSoundTrigger(0, listener_group, UnitIdOf(shooter), 0, radius));
}

CTrigger CBulletSoundTrigger::CreateCoreToGroup(const CCore* listener, uint32_t shooter_group, float radius) {
  return CTrigger(new CBulletSoundTrigger(UnitIdOf(listener), 0, 0, shooter_group, radius));
}

CTrigger CBulletSoundTrigger::CreateCoreToCore(const CCore* listener, const CCore* shooter, float radius) {
  return CTrigger(new CBulletSoundTrigger(UnitIdOf(listener), 0, UnitIdOf(shooter), 0, radius));
}

CExpression* CBulletSoundTrigger::CreateForLoad(CBitStream&) { return new CBulletSoundTrigger(0, 0, 0, 0, 0.0f); }

// Only a soldier with a running weapon timer can be heard, and only strictly inside the radius: at
// a distance equal to it the answer is false.
bool CBulletSoundTrigger::Heard(const CCore* shooter, const Vector3& at) const {
  const CAISoldier* soldier = CoreSoldier(shooter);
  if (soldier == nullptr || !soldier->IsWeaponTimerRunning()) return false;
  return FlatDistanceSquared(soldier->GetBodyPosition(), at) < radius_squared_;
}

// The return value tells Evaluate whether it can stop asking listeners, not whether something was
// heard. With one named shooter the first listener who hears him settles the matter; with a group
// or with every unit as shooters it returns false even after adding some, so that later listeners
// can add theirs.
bool CBulletSoundTrigger::Listen(const Vector3& at) {
  if (shooter_core_ != 0) {
    const CCore* shooter = FindUnitCore(shooter_core_);
    if (!Heard(shooter, at)) return false;
    results_.Add(shooter_core_);
    return true;
  }
  if (shooter_group_ != 0) {
    if (const CScriptGroup* shooters = FindScriptGroup(shooter_group_))
      for (const CCore* member : shooters->units)
        if (Heard(member, at)) results_.Add(member);
    return false;
  }
  for (const CCore* unit : CSpawnManager::Get().cores)
    if (Heard(unit, at)) results_.Add(unit);
  return false;
}

bool CBulletSoundTrigger::Evaluate(float) {
  // Cleared before any early return, so a lost listener leaves an empty result and not the
  // shooters of the previous step.
  results_.Clear();
  if (listener_core_ != 0) {
    const CAIActor* listener = FindUnitActor(listener_core_);
    if (listener == nullptr) return false;
    Listen(listener->GetBodyPosition());
  } else if (listener_group_ != 0) {
    if (const CScriptGroup* listeners = FindScriptGroup(listener_group_)) {
      for (const CCore* member : listeners->units) {
        if (!IsCoreSpawned(member) || member->GetAIActor() == nullptr) continue;
        if (Listen(member->GetAIActor()->GetBodyPosition())) break;
      }
    }
  } else {
    Listen(point_);
  }
  return !results_.IsEmpty();
}

void CBulletSoundTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 2) {
    WriteUnitRef(stream, listener_core_);
    WriteIdRef(stream, listener_group_);
    WriteUnitRef(stream, shooter_core_);
    WriteIdRef(stream, shooter_group_);
  } else if (pass == 3) {
    listener_core_ = ReadUnitRef(stream);
    listener_group_ = ReadIdRef(stream);
    shooter_core_ = ReadUnitRef(stream);
    shooter_group_ = ReadIdRef(stream);
  } else if (pass == 4) {
    stream.WriteBits(std::bit_cast<uint32_t>(radius_squared_), 32);
    stream.WriteFloat(point_.x);
    stream.WriteFloat(point_.y);
    stream.WriteFloat(point_.z);
  } else if (pass == 5) {
    radius_squared_ = std::bit_cast<float>(stream.ReadBits(32));
    point_.x = stream.ReadFloat();
    point_.y = stream.ReadFloat();
    point_.z = stream.ReadFloat();
  }
}

uint32_t CBulletSoundTrigger::GetChecksum() const {
  // Takes in the listener unit and the bits of the squared radius; triggers that differ only in
  // shooter, group or point give the same value.
  return CExpression::GetChecksum() ^ listener_core_ ^ std::bit_cast<uint32_t>(radius_squared_);
}

// point_ keeps its value, but nothing is heard from there: with a squared radius of 0 the strict
// comparison in Heard fails.
void CBulletSoundTrigger::Reset() {
  listener_core_ = listener_group_ = shooter_core_ = shooter_group_ = 0;
  radius_squared_ = 0.0f;
  results_.Clear();
}

// --- grenade detect -----------------------------------------------------------------

CTrigger CGrenadeDetectTrigger::Create(const Vector3& point, float radius) {
  return CTrigger(new CGrenadeDetectTrigger(0, point, kPointKind, radius, false));
}

CTrigger CGrenadeDetectTrigger::CreateForCore(const CCore* core, uint32_t kind, float radius, bool facing_only) {
  return CTrigger(new CGrenadeDetectTrigger(UnitIdOf(core), Vector3{0.0f, 0.0f, 0.0f}, kind, radius, facing_only));
}

CExpression* CGrenadeDetectTrigger::CreateForLoad(CBitStream&) {
  return new CGrenadeDetectTrigger(0, Vector3{0.0f, 0.0f, 0.0f}, 0, 0.0f, false);
}

// A soldier looks from his position, a vehicle from its eye point. For a point trigger observer
// stays null and test_facing false, so neither the threat test nor the facing test applies.
bool CGrenadeDetectTrigger::Evaluate(float) {
  const CAIActor* observer = nullptr;
  Vector3 at = point_;
  Vector3 facing{0.0f, 0.0f, 0.0f};
  bool test_facing = false;
  if (core_ != 0) {
    const CCore* core = FindUnitCore(core_);
    // An observer out of the world keeps its last results.
    if (!IsCoreSpawned(core)) return false;
    const CAIActor* actor = core->GetAIActor();
    if (const CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr) {
      observer = soldier;
      at = soldier->GetPosition();
      facing = static_cast<const CAISoldier*>(soldier)->GetFacing();
      test_facing = true;
    } else if (const CAIActor* vehicle_actor = actor != nullptr ? actor->AsVehicle() : nullptr) {
      observer = vehicle_actor;
      at = vehicle_actor->GetEyePoint(false);
      if (const CVehicle* vehicle = static_cast<const CAIVehicle*>(vehicle_actor)->GetVehicle())
        facing = Vector3{vehicle->world.m[0], 0.0f, vehicle->world.m[2]};
      test_facing = true;
    }
  }
  // Old throwers are dropped only once the observer is known to be in the world, which is what
  // lets the return above keep them.
  throwers_.clear();
  Vector3 position_sum{0.0f, 0.0f, 0.0f};
  Vector3 velocity_sum{0.0f, 0.0f, 0.0f};
  const float radius_squared = radius_ * radius_;
  int count = 0;
  for (const CProjectile* projectile : CProjectileManager::Get().live) {
    if (projectile == nullptr || projectile->holder == nullptr) continue;
    const CAIActor* thrower = projectile->holder->GetAIActor();
    if (thrower == nullptr || thrower->AsSoldier() == nullptr) continue;
    if (projectile->kind < 1 || projectile->kind > 3) continue;
    if (observer != nullptr && !observer->TreatsAsThreat(thrower, true)) continue;
    const Vector3& p = projectile->position;
    const float dx = p.x - at.x;
    const float dy = p.y - at.y;
    const float dz = p.z - at.z;
    if (dx * dx + dy * dy + dz * dz > radius_squared) continue;
    // Height is left out of the facing test. With facing (1, 0, 0), an offset dx of 2 gives 2 and
    // passes; -2 lies behind, and 0, straight to the side, is dropped as well.
    if (facing_only_ != 0 && test_facing && facing.x * dx + facing.z * dz <= 0.0f) continue;
    // Only the falling part of a flight counts; the negated comparison also drops a vertical speed
    // that is zero or not a number.
    if (!(projectile->velocity.y < 0.0f) || projectile->Has(CProjectile::kFlagDetonated)) continue;
    position_sum = Vector3{position_sum.x + p.x, position_sum.y + p.y, position_sum.z + p.z};
    const Vector3& v = projectile->velocity;
    velocity_sum = Vector3{velocity_sum.x + v.x, velocity_sum.y + v.y, velocity_sum.z + v.z};
    // One entry per grenade, so a soldier with two grenades that pass the filters is listed twice.
    throwers_.push_back(SendScriptUnitQueryEvent(thrower));
    ++count;
  }
  average_position_ = Vector3{0.0f, 0.0f, 0.0f};
  average_velocity_ = Vector3{0.0f, 0.0f, 0.0f};
  // Leaves with the averages already zeroed and before the division, which needs a count above
  // zero. Two grenades at x = 2 and x = 6 give a sum of 8, a scale of 0.5 and an average of 4.
  if (count == 0) return false;
  const float scale = 1.0f / static_cast<float>(count);
  average_position_ = Vector3{position_sum.x * scale, position_sum.y * scale, position_sum.z * scale};
  average_velocity_ = Vector3{velocity_sum.x * scale, velocity_sum.y * scale, velocity_sum.z * scale};
  return true;
}

void CGrenadeDetectTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  SerializeUnitRef(stream, pass, 2, core_);
  if (pass == 4) {
    stream.WriteBits(kind_ & 0xFFu, 8);
    stream.WriteBits(std::bit_cast<uint32_t>(radius_), 32);
    stream.WriteBool(facing_only_ != 0);
    stream.WriteFloat(point_.x);
    stream.WriteFloat(point_.y);
    stream.WriteFloat(point_.z);
  } else if (pass == 5) {
    kind_ = stream.ReadBits(8);
    radius_ = std::bit_cast<float>(stream.ReadBits(32));
    facing_only_ = stream.ReadBool() ? 1 : 0;
    point_.x = stream.ReadFloat();
    point_.y = stream.ReadFloat();
    point_.z = stream.ReadFloat();
  }
}

uint32_t CGrenadeDetectTrigger::GetChecksum() const {
  return CExpression::GetChecksum() ^ core_ ^ kind_ ^ std::bit_cast<uint32_t>(radius_);
}

// Clearing core_ also makes this a point trigger at the origin, whose zero radius takes in only a
// falling grenade exactly there.
void CGrenadeDetectTrigger::Reset() {
  kind_ = 0;
  throwers_.clear();
  radius_ = 0.0f;
  facing_only_ = 0;
  core_ = 0;
  point_ = Vector3{0.0f, 0.0f, 0.0f};
}
