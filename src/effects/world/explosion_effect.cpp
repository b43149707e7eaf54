// An explosion's parts, played by its updates in the first effect list.
#include "effects/world/explosion_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ai/ai_area.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_world.h"
#include "audio/positional_sound.h"
#include "audio/sound_system.h"
#include "characters/human.h"
#include "cinematics/camera_shake.h"
#include "core/containers/list.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"
#include "effects/ambient/ambient_wind.h"
#include "effects/impacts/corpse.h"
#include "effects/impacts/decal_manager.h"
#include "effects/impacts/gore.h"
#include "effects/impacts/impact_manager.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "hud/hud_controller.h"
#include "hud/unit_roster.h"
#include "input/controller_rumble.h"
#include "physics/collision_layers.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_queries.h"
#include "platform/physics/kit_shapes.h"
#include "platform/physics/kit_world.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "rules/score_keeper.h"
#include "world/core.h"
#include "world/firing.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

// The level frame's fixed step, which each of an explosion's updates takes.
constexpr float kExplosionUpdateStep = 1.0f / 30.0f;

// The voice-over event an explosion raises for each soldier in its radius.
constexpr uint32_t kVOExplosionNear = 0xFEA41B2Cu;
// The scorch: buffer 1 (scorch and blood), half width 2.5, depth 0.3.
constexpr int32_t kScorchBuffer = 1;
constexpr float kScorchSize = 2.5f;
constexpr float kScorchDepth = 0.3f;
// Sight lines start this far above the centre.
constexpr float kRaisedSight = 0.5f;
constexpr float kBlastRegionTolerance = 2.0f;
// Soldiers in the inner quarter of the falloff are hit for certain (flags
// 9); further out the hit's kind decides whether it counts (flags 8).
constexpr uint32_t kCertainHitFlags = 9;
constexpr uint32_t kChanceHitFlags = 8;
constexpr float kCertainFraction = 0.25f;
// Below this share of the scaled falloff, kinds that allow it hit without a sight test.
constexpr float kCloseFraction = 0.5f;
constexpr float kVehicleHitSeconds = 3.0f;
constexpr float kRumbleLeftSeconds = 2.0f;
constexpr float kRumbleRightSeconds = 3.0f;
constexpr float kPushPerKilogram = 5.0f;
constexpr float kPushBase = 150.0f;
constexpr float kPushBoxTolerance = 0.01f;
constexpr uint32_t kPushWakeStep = 16;
// Squared, so it stands for a distance of 0.001 m.
constexpr float kMinPushDistanceSquared = 1e-6f;
// The update that gives the first push: the two before it play the parts
// and the gibbing.
constexpr int32_t kFirstPushUpdate = 3;
constexpr float kMaxStress = 100.0f;

bool LineBlocked(const Vector3& from, const Vector3& to, int layer) {
  const Vector4 a{from.x, from.y, from.z, 1.0f};
  const Vector4 b{to.x, to.y, to.z, 1.0f};
  return CPhysicsManager::Get().IsLineBlocked(&a, &b, static_cast<uint32_t>(layer), 0);
}

}  // namespace

// Height is left out: a soldier 3 m to the side and 10 m above the centre is at squared distance
// 9, inside a radius of 4.
float ExplosionGroundDistanceSquared(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// Strength falls in a straight line with distance: 5 m in a range of 20 gives 0.75. The player's
// own vehicle being hit gives 1 anywhere in range. The negated comparisons also turn away values
// that are not numbers, and on false the output is left unwritten.
bool ExplosionShakeStrength(float distance_squared, float range, bool own_vehicle, float* strength) {
  // No range, no shake (kind 11).
  if (!(range > 0.0f) || !(distance_squared <= range * range)) return false;
  const float f = own_vehicle ? 0.0f : std::sqrt(distance_squared) / range;
  *strength = 1.0f - f;
  return true;
}

// The falloff scale moves the certain-hit and sight limits but not the radius. With radius 8 and
// scale 1, a soldier at 1.5 m has 0.1875 and is hit for certain, while one at 4 m has 0.5, needs a
// clear sight line and gets flags 8. With scale 0.5 the certain zone reaches out to 4 m.
ExplosionSoldierHit ExplosionSoldierVerdict(float ground_distance_squared, float radius, float falloff_scale,
                                            bool close_blast_skips_sight) {
  ExplosionSoldierHit verdict;
  // Outside the radius, or with no radius, the caller gets the default verdict. Returning here
  // also keeps the division below away from a zero radius.
  if (!(ground_distance_squared <= radius * radius) || radius <= 0.0f) return verdict;
  verdict.in_radius = true;
  const float f = std::sqrt(ground_distance_squared) / radius;
  const float scaled = falloff_scale * f;
  verdict.needs_sight = !(close_blast_skips_sight && scaled < kCloseFraction);
  verdict.flags = scaled < kCertainFraction ? kCertainHitFlags : kChanceHitFlags;
  return verdict;
}

// With reach 8 and scale 1, an object 2 m outside takes 75 of the full 100. The result is at least
// 1, even where the outside distance exceeds the reach, but the cap is applied last, so a scale of
// 0 still gives 0. Fractions are cut off.
int32_t ExplosionObjectDamage(float outside, float reach, float object_damage_scale) {
  const float full = object_damage_scale * 100.0f;
  const float amount = reach > 0.0f ? (1.0f - outside / reach) * full : full;
  return static_cast<int32_t>(std::min(std::max(amount, 1.0f), full));
}

// The largest overshoot along one axis, not the straight-line distance: (3, 0, 4) against halves
// of 1 gives 3, where the true distance is about 3.6. A point inside the box gives 0.
float ExplosionOutsideDistance(const Vector3& local, const Vector3& half_extents) {
  const float components[3] = {local.x, local.y, local.z};
  const float halves[3] = {half_extents.x, half_extents.y, half_extents.z};
  float outside = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float beyond = std::fabs(components[i]) - halves[i];
    outside = std::max(outside, beyond);
  }
  return outside;
}

// The parameter e is a squared distance less the squared body radius, so it is negative when the
// centre lies within the body's sphere; that counts as full nearness. Mass 10, e 4, reach 8,
// strength 1 and s 0.5 give nearness 0.75, then (50 + 112.5) * 0.125, about 20.3. The mass term
// moves heavy and light bodies alike, while the other favours light ones. Cubing s makes the push
// die off quickly.
float ExplosionPushForce(float mass, float e, float reach, float push_strength, float s) {
  const float clamped = std::max(e, 0.0f);
  const float near = reach > 0.0f ? (reach - std::sqrt(clamped)) / reach : 0.0f;
  return (kPushPerKilogram * mass + near * kPushBase * push_strength) * s * s * s;
}

CExplosionEffect::CExplosionEffect(const Vector3& at) : position(at) {}

// Looked up by id at each use, because the instigator may be gone before the explosion ends; then
// the result is null and callers go on without one.
CGameObject* CExplosionEffect::Instigator() const {
  if (instigator_id == 0) return nullptr;
  return dynamic_cast<CGameObject*>(CSerializable::FindById(instigator_id));
}

// The first call plays the one-off parts, the second gibs, and later ones push until the age
// reaches the duration. Only these later calls add to the age. The counter is raised before
// anything runs, so code called from here sees the current update counted, which is why the first
// push is number 3.
bool CExplosionEffect::Update(float seconds) {
  const int32_t n = update_count++;
  if (n == 0) {
    if ((parts & explosion_part::kParticles) != 0) SpawnParticles();
    if ((parts & explosion_part::kDecal) != 0) PutScorch();
    if ((parts & explosion_part::kWind) != 0)
      CAmbientWind::AddBlastSource(CParticleEffectManager::Get(), position, radius * blast_wind_scale, duration);
    if ((parts & explosion_part::kSound) != 0) PlaySound();
    // Objects go before the camera shake because the shake needs to know whether the player's own
    // vehicle was hit. Without the objects part this stays false.
    const bool own_vehicle = (parts & explosion_part::kObjects) != 0 && DamageObjects();
    if ((parts & explosion_part::kSoldiers) != 0) BlastSoldiers();
    if ((parts & explosion_part::kShake) != 0) ShakeCamera(own_vehicle);
    LOG_DEBUG("effects",
              "explosion of kind %d at (%.2f, %.2f, %.2f): parts %03X, %d soldiers in radius %.1f, %d hit, "
              "%d objects "
              "damaged",
              kind, static_cast<double>(position.x), static_cast<double>(position.y),
              static_cast<double>(position.z), parts & 0x1FFu, outcome.soldiers_in_radius,
              static_cast<double>(radius), outcome.soldiers_hit, outcome.objects_damaged);
    return true;
  }
  // One update after BlastSoldiers, so that soldiers its damage has killed by now are among the
  // dead that Gib looks for.
  if (n == 1) {
    if ((parts & explosion_part::kSoldiers) != 0) Gib();
    return true;
  }
  // The age before this step is the one used, so the first push has full strength. With duration 1
  // and steps of 1/30, a push at age 0.5 has s = 0.5. A duration of 0 ends on the third update
  // with no push at all.
  const float a = age;
  age += seconds;
  if (a >= duration) {
    LOG_DEBUG("effects", "explosion of kind %d at (%.2f, %.2f, %.2f) ends after %d updates, %d pushes given",
              kind, static_cast<double>(position.x), static_cast<double>(position.y),
              static_cast<double>(position.z), update_count, outcome.bodies_pushed);
    return false;
  }
  const float t = duration > 0.0f ? a / duration : 0.0f;
  if ((parts & explosion_part::kPush) != 0) PushBodies(seconds, 1.0f - t);
  return true;
}

// The direction points into what was struck, so the effect is sent the opposite way: an explosion
// pointing down throws its particles up.
void CExplosionEffect::SpawnParticles() {
  const Vector3 along{-direction.x, -direction.y, -direction.z};
  CParticleEffect* effect = CParticleEffectManager::Get().SpawnEffectAlong(effect_name, position, along);
  // The explosion's own particles ignore wind and blasts.
  if (effect != nullptr) effect->SetForceScale(0.0f);
  LOG_DEBUG("effects", "explosion fire and smoke %08X%s", effect_name,
            effect != nullptr ? "" : ": no such effect");
}

void CExplosionEffect::PutScorch() {
  // A decal kind of -1 means that this explosion leaves no scorch.
  if (decal_kind == -1) return;
  // From one side of the centre to the other along the direction, so that
  // the decal lies on the surface the blast struck, a little below the
  // centre too; from above to below for no direction.
  Vector3 along = direction;
  if (along.x == 0.0f && along.y == 0.0f && along.z == 0.0f) along = Vector3{0.0f, -1.0f, 0.0f};
  const Vector3 from{position.x - along.x, position.y - along.y, position.z - along.z};
  const Vector3 to{position.x + along.x, position.y + along.y, position.z + along.z};
  // A direction so long that the segment leaves the numbers casts no ray.
  if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(from.z) || !std::isfinite(to.x) ||
      !std::isfinite(to.y) || !std::isfinite(to.z))
    return;
  const int32_t id =
      CDecalManager::Get().PutDecal(kScorchBuffer, from, to, kScorchSize, decal_kind, kScorchDepth, false);
  LOG_DEBUG("effects", "explosion scorch from (%.2f, %.2f, %.2f) to (%.2f, %.2f, %.2f): decal %d",
            static_cast<double>(from.x), static_cast<double>(from.y), static_cast<double>(from.z),
            static_cast<double>(to.x), static_cast<double>(to.y), static_cast<double>(to.z), id);
}

void CExplosionEffect::PlaySound() {
  const kit::World* world = CPhysicsManager::Get().GetWorld();
  CSoundSystem* sound = CSoundSystem::Get();
  if (world == nullptr || sound == nullptr || sound_cue == 0) return;
  const kit::Aabb& box = world->GetBroadPhaseExtents();
  // A centre outside the physics world's extents makes no sound; one exactly on a bound still
  // does.
  const bool inside = position.x >= box.min.x && position.x <= box.max.x && position.y >= box.min.y &&
                      position.y <= box.max.y && position.z >= box.min.z && position.z <= box.max.z;
  if (!inside) return;
  if (CSoundSource* source = sound->GetPointSource(position, 1)) source->PlayCue(sound_cue);
}

// Damages each destructible volume near enough and not shielded, and returns whether one of them
// was the vehicle of the unit the player controls. Update passes that answer on to ShakeCamera.
bool CExplosionEffect::DamageObjects() {
  // The same scaled radius that PushBodies works with, not the plain one used for soldiers.
  const float reach = radius * reach_scale;
  bool own_vehicle = false;
  CGameObject* instigator = Instigator();
  const CCore* controlled = CHUDController::Get().ControlledUnit();
  const CGameObject* own = controlled != nullptr ? controlled->GetVehicle() : nullptr;
  CWorldRegistry::Get().ForEachDestructible([&](const CDestructibleBounds& volume) {
    CGameObject* object = volume.object;
    if (object == nullptr) return;
    const float* m = object->world.m;
    const Vector3 offset = volume.centre;
    // The volume's centre is stored in the object's own axes; rows 0 to 2 turn it into world axes
    // and row 3 adds the object's position.
    const Vector3 c{m[12] + offset.x * m[0] + offset.y * m[4] + offset.z * m[8],
                    m[13] + offset.x * m[1] + offset.y * m[5] + offset.z * m[9],
                    m[14] + offset.x * m[2] + offset.y * m[6] + offset.z * m[10]};
    const Vector3 d{c.x - position.x, c.y - position.y, c.z - position.z};
    // A coarse sphere test on squares. It is a little tighter than asking whether the spheres
    // touch: with reach 8 and a volume radius of 6, centres up to 10 m away pass, not 14.
    if (d.x * d.x + d.y * d.y + d.z * d.z - volume.radius * volume.radius > reach * reach) return;
    // Dotting with the rows brings the offset back into the object's axes, where the half extents
    // apply. This relies on rows of unit length. The offset runs from the explosion to the volume,
    // but its sign does not matter because the outside distance uses absolute values.
    const Vector3 local{d.x * m[0] + d.y * m[1] + d.z * m[2], d.x * m[4] + d.y * m[5] + d.z * m[6],
                        d.x * m[8] + d.y * m[9] + d.z * m[10]};
    const float outside = ExplosionOutsideDistance(local, volume.half_extents);
    // Within a quarter of the reach, 2 m for a reach of 8, nothing can shield an object. Further
    // out the line starts half a metre up, so that the ground at the centre does not block it.
    if (outside > reach * 0.25f && LineBlocked(Vector3{position.x, position.y + kRaisedSight, position.z}, c,
                                               collision_layer::kGroundProbe))
      return;
    const int32_t amount = ExplosionObjectDamage(outside, reach, object_damage_scale);
    object->DamageAt(damage_mask, amount, position, damage_class, instigator);
    ++outcome.objects_damaged;
    LOG_DEBUG("effects", "explosion damages object %08X by %d", object->NameHash(), amount);
    if (own != nullptr && object == own && object->IsType(CrcStringConst("CVehicle"))) {
      own_vehicle = true;
      // Starts the roster's 3 second count again at each hit on the player's vehicle.
      CUnitRoster::Get().vehicle_hit_seconds = kVehicleHitSeconds;
    }
  });
  outcome.own_vehicle = own_vehicle;
  return own_vehicle;
}

// Each living soldier within the radius is stressed and raises the voice event first; cover and
// exemption are tested only afterwards, so they spare him the damage but not the fright. The hits
// counted go to the outcome and to the instigator's score.
void CExplosionEffect::BlastSoldiers() {
  CGameObject* instigator = Instigator();
  const float stress_rise = CAITuning::Get().Float(kAITuningVoStressExplosion);
  CList<CGameObject*> units;
  CAIManager::Get().CollectSoldierUnits(units);
  int32_t hits = 0;
  for (CGameObject* unit : units) {
    CAISoldier* soldier = GetUnitAISoldier(unit);
    if (soldier == nullptr || !soldier->IsActive() || soldier->IsDownOrDead()) continue;
    const CHuman* character = soldier->Character();
    if (character == nullptr) continue;
    Vector3 at{0.0f, 0.0f, 0.0f};
    // The weapon's position stands for the soldier in both the distance and the sight test.
    character->GetWeaponPosition(&at);
    const ExplosionSoldierHit verdict = ExplosionSoldierVerdict(ExplosionGroundDistanceSquared(at, position), radius,
                                                                falloff_scale, close_blast_skips_sight);
    if (!verdict.in_radius) continue;
    ++outcome.soldiers_in_radius;
    soldier->stress = std::clamp(soldier->stress + stress_rise, 0.0f, kMaxStress);
    soldier->PostVOEvent(kVOExplosionNear, 0, soldier->team_handle, 0);
    if (verdict.needs_sight) {
      // Whether the line starts at the centre or half a metre above it is set per explosion.
      const Vector3 from{position.x, position.y + (raised_sight_start ? kRaisedSight : 0.0f), position.z};
      if (LineBlocked(from, at, collision_layer::kSightRay)) {
        LOG_DEBUG("effects", "explosion: soldier %08X at (%.2f, %.2f, %.2f) is behind cover",
                  soldier->name_hash, static_cast<double>(at.x), static_cast<double>(at.y),
                  static_cast<double>(at.z));
        continue;
      }
    }
    // An exempt character has already been counted in the radius and stressed; he only escapes the
    // damage.
    if (character->IsBlastExempt()) continue;
    bool counted = true;
    if (verdict.flags == kCertainHitFlags) {
      ApplyImpactDamage(soldier, instigator, nullptr, kCertainHitFlags, nullptr, damage_class);
    } else {
      ImpactDamageResult result;
      ApplyImpactDamage(soldier, instigator, nullptr, kChanceHitFlags, &result, damage_class);
      // A certain hit needs no result and counts as it is. A chance hit counts only when the
      // damage call reports one of these two wound levels.
      counted = result.wound_level == 2 || result.wound_level == 4;
    }
    if (counted) ++hits;
    LOG_DEBUG("effects", "explosion hits soldier %08X at %.2f m (flags %u)%s", soldier->name_hash,
              static_cast<double>(std::sqrt(ExplosionGroundDistanceSquared(at, position))), verdict.flags,
              counted ? "" : ", not counted");
  }
  units.Clear();
  outcome.soldiers_hit = hits;
  const Vector4 point{position.x, position.y, position.z, 1.0f};
  // The area is told of the blast even when nobody was in the radius.
  CAIArea::OnExplosion(
      CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &point, nullptr, kBlastRegionTolerance));
  if (instigator != nullptr) {
    // The stat is kept by faction, so an instigator without a core earns nothing.
    if (const CCore* core = CoreOfUnit(instigator))
      CScoreKeeper::Get().RaiseStat(kStatMostKillsSingleGrenade, hits, core->GetFaction());
  }
}

// Uses the full distance to the main camera, height included, unlike the soldiers' ground
// distance. Camera and controller get the same strength.
void CExplosionEffect::ShakeCamera(bool own_vehicle) {
  const float range = radius * shake_range_scale;
  if (range <= 0.0f) return;
  CRenderer* renderer = GetRenderer();
  const VornCamera* camera = renderer != nullptr ? renderer->MainCamera() : nullptr;
  if (camera == nullptr) return;
  // Row 3 of the camera's matrix is its position.
  const float* eye = camera->world.Row(3);
  const float dx = eye[0] - position.x, dy = eye[1] - position.y, dz = eye[2] - position.z;
  float s = 0.0f;
  if (!ExplosionShakeStrength(dx * dx + dy * dy + dz * dz, range, own_vehicle, &s)) return;
  CCameraShake::Get().Raise(s);
  LOG_DEBUG("effects", "explosion shakes the camera by %.2f", static_cast<double>(s));
  // Both motors at s, fading out over 2 s on the left and 3 s on the right.
  CControllerRumble::Get().Play(s, kRumbleLeftSeconds, s, kRumbleRightSeconds);
}

// Takes dead soldiers apart in two passes: first those whose units are still active, then, with
// gore on, the corpses within half the radius. With gore off the first pass still queues the core
// for spawning and retires the character.
void CExplosionEffect::Gib() {
  CList<CGameObject*> units;
  CAIManager::Get().CollectSoldierUnits(units);
  for (CGameObject* unit : units) {
    CAISoldier* soldier = GetUnitAISoldier(unit);
    if (soldier == nullptr || !soldier->IsActive() || !soldier->IsDead()) continue;
    const CHuman* character = soldier->Character();
    // A character already retired has left play: his corpse, if any, is
    // among the corpses below.
    if (character == nullptr || CCorpse::IsRetired(character->NameHash())) continue;
    // Only the bodies the blast hits for certain come apart.
    const Vector3& at = character->Position();
    const ExplosionSoldierHit verdict =
        ExplosionSoldierVerdict(ExplosionGroundDistanceSquared(at, position), radius, falloff_scale, false);
    if (!verdict.in_radius || verdict.flags != kCertainHitFlags) continue;
    // The body parts are presentation; the respawn delay is game state and
    // never depends on the gore option.
    if (WorldGoreEnabled != 0) CImpactManager::Get().SpawnBodyParts(at);
    CSpawnManager::Get().AddCoreWithDelay(CoreOfUnit(unit), 1);
    // Marks the character so that the check above skips him when another explosion reaches the
    // same body.
    CCorpse::NoteRetired(character->NameHash());
  }
  units.Clear();
  if (WorldGoreEnabled != 0) GibCorpsesNear(position, radius * 0.5f);
}

// Pushes loose bodies away from the centre for one step. The strength s runs from 1 at the first
// push toward 0 at the end of the duration, and the bodies are gathered afresh at each call, so
// one that moves into range later is pushed too.
void CExplosionEffect::PushBodies(float seconds, float s) {
  kit::World* world = CPhysicsManager::Get().GetWorld();
  if (world == nullptr) return;
  const float reach = radius * reach_scale;
  // The query box spans the reach in total, half to each side: a reach of 8 gives a box 8 m wide.
  // A body needs only to overlap it, so its centre may lie outside.
  const float half = reach * 0.5f;
  const kit::Aabb box{{position.x - half, position.y - half, position.z - half},
                      {position.x + half, position.y + half, position.z + half}};
  // The phantom must be in the world to collect overlaps. It has to be taken out and its reference
  // dropped after the loop, so a return from inside the loop would leave it behind.
  auto* query = new kit::AabbPhantom(box, static_cast<uint32_t>(collision_layer::kExplosionQuery));
  world->AddPhantom(query);
  for (int i = 0; i < query->GetOverlapCount(); ++i) {
    kit::RigidBody* body = query->GetOverlap(i);
    if (body == nullptr) continue;
    CPhysicsBody* owner_body = CPhysicsBody::FromEntity(body);
    CGameObject* object = owner_body != nullptr ? owner_body->GetOwner() : nullptr;
    if (object != nullptr) {
      // Waking comes before the test for fixed bodies, so whatever overlaps the box is woken even
      // if it is not pushed itself. An owned body is woken through its object.
      CPhysicsManager::Get().SetBodiesEnabled(object, kPushWakeStep);
    } else {
      body->Activate();
    }
    // Forces do not move fixed or keyframed bodies.
    if (body->IsFixedOrKeyframed()) continue;
    const kit::Vec3 p = body->GetCenterOfMassInWorld();
    const Vector3 d{p.x - position.x, p.y - position.y, p.z - position.z};
    const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
    // A body whose centre lies at the explosion has no direction to go.
    if (d2 < kMinPushDistanceSquared) continue;
    const kit::Aabb bounds = body->GetShape()->GetAabb(body->GetTransform(), kPushBoxTolerance);
    const float ex = bounds.max.x - bounds.min.x, ey = bounds.max.y - bounds.min.y,
                ez = bounds.max.z - bounds.min.z;
    // Half the box's diagonal, the radius of a sphere around it: extents of 1, 2 and 2 give 1.5.
    const float r = 0.5f * std::sqrt(ex * ex + ey * ey + ez * ez);
    // Squared distance less squared radius, the same measure as for destructibles. A body 4 m away
    // with radius 1.5 has 13.75, which ExplosionPushForce treats as about 3.7 m.
    const float e = d2 - r * r;
    if (e > reach * reach) continue;
    const float force = ExplosionPushForce(body->GetMass(), e, reach, push_strength, s);
    const float length = std::sqrt(d2);
    const Vector3 u{d.x / length, d.y / length, d.z / length};
    body->Activate();
    // The force acts on the side facing the explosion, but its line runs through the centre of
    // mass, so it moves the body without spinning it.
    body->ApplyForce(seconds, kit::Vec3{u.x * force, u.y * force, u.z * force},
                     kit::Vec3{p.x - u.x * r, p.y - u.y * r, p.z - u.z * r});
    // Counts pushes, not bodies: one body pushed in ten updates adds ten.
    ++outcome.bodies_pushed;
    // The first push names what it moves.
    if (update_count == kFirstPushUpdate)
      LOG_DEBUG("effects", "explosion pushes %08X (mass %.1f) at %.2f m by %.1f",
                object != nullptr ? object->NameHash() : 0u, static_cast<double>(body->GetMass()),
                static_cast<double>(length), static_cast<double>(force));
  }
  world->RemovePhantom(query);
  query->RemoveReference();
}

// --- Snapshot ---------------------------------------------------------------

namespace {
// The largest count that fits the 8 bits written for it.
constexpr uint32_t kMaxSnapshotExplosions = 255;
// These two sizes and the order of the arrays in WriteLive are the snapshot's layout. ReadLive
// picks values out by index, so a new field has to be added in both methods.
constexpr uint32_t kExplosionFloats = 15;
constexpr uint32_t kExplosionWords = 8;
// Floats, words, the two flags and at least the instigator's presence bit.
constexpr uint32_t kExplosionLeastBits = 32 * (kExplosionFloats + kExplosionWords) + 3;

bool IsExplosion(const CEnvironmentEffect* effect) {
  return dynamic_cast<const CExplosionEffect*>(effect) != nullptr;
}
}  // namespace

// Writes the number of live explosions, then for each its floats, words, two flags and instigator.
// The outcome tallies are not written, so a restored explosion counts from its defaults again.
void CExplosionEffect::WriteLive(CBitStream& stream) {
  const CEnvironmentEffectList& list = CImpactManager::Get().first_effects;
  uint32_t count = 0;
  for (const CEnvironmentEffect* effect : list.Effects()) count += IsExplosion(effect) ? 1 : 0;
  count = std::min(count, kMaxSnapshotExplosions);
  stream.WriteBits(count, 8);
  uint32_t written = 0;
  for (const CEnvironmentEffect* effect : list.Effects()) {
    const auto* e = dynamic_cast<const CExplosionEffect*>(effect);
    // Beyond 255 explosions the later ones in the list are left out, keeping the records in step
    // with the count.
    if (e == nullptr || written == count) continue;
    ++written;
    const float floats[kExplosionFloats] = {e->age,
                                            e->duration,
                                            e->position.x,
                                            e->position.y,
                                            e->position.z,
                                            e->direction.x,
                                            e->direction.y,
                                            e->direction.z,
                                            e->radius,
                                            e->blast_wind_scale,
                                            e->push_strength,
                                            e->falloff_scale,
                                            e->object_damage_scale,
                                            e->reach_scale,
                                            e->shake_range_scale};
    for (float v : floats) stream.WriteFloat(v);
    // The update count has to travel along: without it a restored explosion would play its sound,
    // damage and other first parts again.
    const uint32_t words[kExplosionWords] = {static_cast<uint32_t>(e->update_count),
                                             static_cast<uint32_t>(e->kind),
                                             e->parts,
                                             e->effect_name,
                                             static_cast<uint32_t>(e->decal_kind),
                                             e->sound_cue,
                                             e->damage_mask,
                                             static_cast<uint32_t>(e->damage_class)};
    for (uint32_t w : words) stream.WriteBits(w, 32);
    stream.WriteBool(e->raised_sight_start);
    stream.WriteBool(e->close_blast_skips_sight);
    // The instigator is looked up now, so one that has gone is written as none.
    WriteObjectRef(stream, e->Instigator());
  }
}

// Replaces the live explosions with those in the stream. False means that the data was short or
// refused; the old explosions may be gone by then, and the records read before the bad one stay in
// the list.
bool CExplosionEffect::ReadLive(CBitStream& stream) {
  // Counts the bits left, giving 0 rather than a wrapped unsigned number if the position is past
  // the end.
  const auto left = [&stream] {
    return stream.GetSize() > stream.GetPosition() ? stream.GetSize() - stream.GetPosition() : 0u;
  };
  if (left() < 8) {
    LOG_ERROR("effects", "snapshot: the explosions' share is missing");
    return false;
  }
  const uint32_t count = stream.ReadBits(8);
  CEnvironmentEffectList& list = CImpactManager::Get().first_effects;
  // Only explosions are removed; lasers and other effects in the same list stay. The count has
  // been read by now, so a stream without one changes nothing.
  list.DeleteWhere(IsExplosion);
  for (uint32_t i = 0; i < count; ++i) {
    // 23 values of 32 bits and 3 single bits make 739, the least a record can take. The
    // instigator's reference may need more.
    if (left() < kExplosionLeastBits) {
      LOG_ERROR("effects", "snapshot: explosion %u of %u cut short", i + 1, count);
      return false;
    }
    float f[kExplosionFloats];
    bool finite = true;
    for (float& v : f) {
      v = stream.ReadFloat();
      finite = finite && std::isfinite(v);
    }
    uint32_t w[kExplosionWords];
    for (uint32_t& v : w) v = stream.ReadBits(32);
    const bool raised = stream.ReadBool();
    const bool skips = stream.ReadBool();
    CSerializable* instigator = ReadObjectRef(stream);
    const int32_t kind = static_cast<int32_t>(w[1]);
    // One infinite or invalid float, or an unknown kind, rejects the record before an object is
    // made from it.
    if (!finite || FindExplosionKind(kind) == nullptr) {
      LOG_ERROR("effects", "snapshot: explosion %u of %u (kind %d) refused: %s", i + 1, count, kind,
                finite ? "no such kind" : "a value that is not finite");
      return false;
    }
    auto* e = new CExplosionEffect(Vector3{f[2], f[3], f[4]});
    e->age = f[0];
    e->duration = f[1];
    e->direction = Vector3{f[5], f[6], f[7]};
    e->radius = f[8];
    e->blast_wind_scale = f[9];
    e->push_strength = f[10];
    e->falloff_scale = f[11];
    e->object_damage_scale = f[12];
    e->reach_scale = f[13];
    e->shake_range_scale = f[14];
    e->update_count = static_cast<int32_t>(w[0]);
    e->kind = kind;
    e->parts = w[2];
    e->effect_name = w[3];
    e->decal_kind = static_cast<int32_t>(w[4]);
    e->sound_cue = w[5];
    e->damage_mask = w[6];
    e->damage_class = static_cast<int32_t>(w[7]);
    e->raised_sight_start = raised;
    e->close_blast_skips_sight = skips;
    // Stored as an id again, so that Instigator() finds it in the same way as for a fresh
    // explosion.
    e->instigator_id = instigator != nullptr ? CSerializable::GetId(instigator) : 0;
    list.PushBack(e);
    // The blast's light is no part of the game: it is lit again from the
    // explosion, as old as the explosion is (its first two updates play its
    // parts without ageing it; each is one fixed step of the level frame).
    const float since_spawn = e->age + static_cast<float>(std::min(e->update_count, 2)) * kExplosionUpdateStep;
    // An explosion saved after 12 updates has aged only 10 steps, so 2 steps are added and its
    // light resumes at 0.4 s.
    AddExplosionLight(kind, e->position, since_spawn);
  }
  return true;
}
