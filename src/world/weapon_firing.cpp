// How weapons fire: bursts of hit-scan shots with a deterministic spread,
// the ray of each shot and the damage and push of what it hits, the muzzle
// light and ejected case, and the launchers' projectiles.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "audio/positional_sound.h"
#include "audio/sound_system.h"
#include "core/debug/log.h"
#include "core/math/angles.h"
#include "core/math/quaternion_ops.h"
#include "core/math/vector3_arith.h"
#include "core/time/game_random.h"
#include "effects/effects_services.h"
#include "effects/weapon_laser.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_body.h"
#include "world/ammo_pool.h"
#include "world/firing.h"
#include "world/mounted_weapon.h"
#include "world/projectile.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "world/world_services.h"

namespace {

// Added along the shot's direction, so the ray begins 1.5 units in front of the muzzle, on the
// target's side.
constexpr float kShotBackOff = 1.5f;
// Carries the ray past the aim point, so a shot that misses the target can still strike what
// stands behind it.
constexpr float kShotOvershoot = 100.0f;
constexpr float kBurstSpread = 10.0f;
constexpr float kSmokeSpread = 10.0f;
// Turns length times spread into the largest sideways displacement: 100 units at spread 10 give up
// to 7.5, and 15 when smoke raises the spread to 20.
constexpr float kSpreadScale = 0.0075f;
constexpr float kTracerImpulse = 0.1f;
constexpr float kTracerChance = 0.3f;
constexpr float kPushScale = 100.0f;
constexpr uint32_t kWeaponRayRequest = 0x3F;
constexpr uint32_t kWeaponRayLayer = 14;
constexpr int32_t kSmokeLauncherId = 36;

using vec3::Add;
using vec3::Length;
using vec3::Scale;
using vec3::Sub;
using vec3::Unit;
Vector3 NodePosition(const VornObject& node) { return Vector3{node.world.m[12], node.world.m[13], node.world.m[14]}; }

// A unit driven by a vehicle's AI actor.
bool IsVehicleUnit(const CGameObject* unit) {
  const CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr && actor->AsVehicle() != nullptr;
}

// Burst lengths, pauses and spread all draw from this one generator, so adding, removing or
// reordering a draw changes the results that follow.
CRandom& BurstRandom() { return CGameRandom::Get().Generator(CGameRandom::kWorld); }

// The AI soldier of a struck unit, or null.
CAISoldier* SoldierOfUnit(const CGameObject* unit) {
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr;
  return soldier != nullptr ? static_cast<CAISoldier*>(soldier) : nullptr;
}

// The unit holding a weapon: the first game object above it with an AI
// actor; null for a weapon nobody holds.
CGameObject* HolderOf(CWeapon* weapon) {
  // The climb starts at the parent, so the weapon itself is never taken for its holder.
  for (VornBaseNode* node = weapon->Parent(); node != nullptr; node = node->Parent()) {
    CGameObject* object = CGameObject::FromNode(node);
    if (object != nullptr && object->GetAIActor() != nullptr) return object;
  }
  return nullptr;
}

}  // namespace

// Returns before drawing any number when the spread is 0, so precision shots do not advance the
// random sequence. Otherwise it moves the end point in place, first drawing the angle and then the
// distance.
void ApplyBulletSpread(const Vector3& start, Vector3* end, float spread) {
  if (end == nullptr || spread <= 0.0f) return;
  const Vector4 a{start.x, start.y, start.z, 1.0f}, b{end->x, end->y, end->z, 1.0f};
  Vector4 blocker{0.0f, 0.0f, 0.0f, 1.0f};
  // Smoke on the line widens the spread by a fixed amount, not by a factor.
  if (CParticleEffectManager::Get().SegmentBlocked(&a, &b, &blocker)) spread += kSmokeSpread;
  const Vector3 d = Sub(*end, start);
  const float length = Length(d);
  CRandom& random = BurstRandom();
  const float theta = random.NextFloat() * kPi;
  const float r = random.NextFloat() * length * spread * kSpreadScale;
  const Vector3 n = Unit(d);
  // Horizontal and square to the shot, not normalised: the displacement is a
  // point of a half disc.
  const Vector3 h{-n.z, 0.0f, n.x};
  // For a shot along +x, h is (0, 0, 1): an angle of 0 lowers the end by r, and a quarter turn
  // moves it by r along z. The steeper the shot, the shorter h and the smaller the sideways part.
  const float s = Sinf(theta), c = Cosf(theta);
  end->x += s * r * h.x;
  end->z += s * r * h.z;
  end->y -= c * r;
}

// When the ray strikes nothing it returns false and leaves both outputs untouched, so the caller's
// own values stand.
bool TraceBullet(const Vector3& start, const Vector3& end, int32_t damage, float impulse, CGameObject* excluded,
                 int32_t flag, Vector3* hit_out, CGameObject** struck_out) {
  CPhysicsManager& physics = CPhysicsManager::Get();
  RayHit hit;
  hit.request = kWeaponRayRequest;
  const Vector4 from{start.x, start.y, start.z, 1.0f}, to{end.x, end.y, end.z, 1.0f};
  if (!physics.CastRay(&from, &to, &hit, kWeaponRayLayer, 0)) return false;
  CGameObject* struck = nullptr;
  if (hit.object != nullptr) {
    physics.SetBodiesEnabled(hit.object, kWakeWeapon);
    // The ray may strike a part deep in a model; the climb to the physics root finds the node
    // whose game object takes the damage.
    VornBaseNode* node = hit.object;
    while (!IsPhysicsRootNode(node)) node = node->Parent();
    CGameObject* object = CGameObject::FromNode(node);
    // The excluded unit takes no damage here and is not reported as struck, but the impact effect
    // and the push below still happen.
    if (object != nullptr && object != excluded) {
      struck = object;
      object->DamageAt(1, damage, hit.point, 0, nullptr);
    }
  }
  LOG_DEBUG("world", "bullet hits %08X at (%.2f, %.2f, %.2f), material %d, damage %d%s",
            hit.object != nullptr ? hit.object->NameHash() : 0u, static_cast<double>(hit.point.x),
            static_cast<double>(hit.point.y), static_cast<double>(hit.point.z), hit.material,
            struck != nullptr ? damage : 0, struck != nullptr ? "" : " (no game object)");
  CImpactManager::Get().SpawnImpactWithSound(start, hit.point, hit.material, impulse, flag != 0);
  if (hit.body != nullptr && !hit.body->IsFixedOrKeyframed()) {
    // The body is activated before the impulse is applied. The push runs from the ray's start
    // toward the hit and is 100 times the impulse, so 0.1 gives a push of length 10.
    hit.body->Activate();
    const Vector3 push = Scale(Unit(Sub(hit.point, start)), kPushScale * impulse);
    hit.body->ApplyPointImpulse(kit::Vec3{push.x, push.y, push.z}, kit::Vec3{hit.point.x, hit.point.y, hit.point.z});
  }
  // Written last on purpose: FireOneShot passes the same vector as `end` and as `hit_out`, so an
  // earlier write would change the ray's end while it is still needed.
  if (hit_out != nullptr) *hit_out = hit.point;
  if (struck_out != nullptr) *struck_out = struck;
  return true;
}

// Aim point and unit are replaced on each call, even during a running burst, so repeated calls let
// the burst follow a moving target. A new length and pause are drawn only once the burst clock has
// run out.
bool CWeapon::StartBurst(const Vector3& aim, CSoundSource* source, CGameObject* target_unit) {
  if (record == nullptr) return false;
  spread = 0.0f;
  burstTarget[0] = aim.x;
  burstTarget[1] = aim.y;
  burstTarget[2] = aim.z;
  burstUnit = target_unit;
  if (laserEffect != nullptr && burstUnit != nullptr) laserEffect->PointAt(burstUnit);
  if (burstTimer <= 0.0f) {
    CRandom& random = BurstRandom();
    burstPause = record->pauseMin + random.NextFloat() * (record->pauseMax - record->pauseMin);
    const bool mode_one = fireMode == kFireModeOne;
    const int32_t low = mode_one ? record->burstMinMode1 : record->burstMin;
    int32_t high = mode_one ? record->burstMaxMode1 : record->burstMax;
    // A level override whose maximum lies below its minimum fires the
    // minimum, never an endless burst.
    if (high < low) high = low;
    // The bounds' difference in 64 bits: no pair of them overflows.
    const int64_t difference = int64_t{high} - int64_t{low};
    // The 1 makes the maximum inclusive: bounds 3 and 5 give a span of 3, so offsets 0 to 2 and
    // bursts of 3 to 5 shots. The cap keeps the span within a signed 32-bit value.
    const auto span = static_cast<uint32_t>(std::min<int64_t>(difference, INT32_MAX - 1) + 1);
    const int32_t count = static_cast<int32_t>(int64_t{low} + random.NextBelow(span));
    shotsLeft = count;
    // The clock covers the shots and then the pause. Five shots at 0.1 s with a pause of 1 s give
    // 1.5 s, and IsFiringBurst holds until 1 s is left.
    burstTimer = static_cast<float>(count) * record->shotInterval + burstPause;
    shotTimer = 0.0f;
    if (source != nullptr) {
      // The new source is referenced before the old one is released, so passing the source already
      // held cannot destroy it in between.
      source->AddRef();
      if (soundSource != nullptr) soundSource->Release();
      soundSource = source;
      if (record->loopSound != 0) loopSoundHandle = source->StartLoop(record->loopSound);
    }
    return true;
  }
  return shotsLeft > 0 && shotTimer <= 0.0f;
}

// Runs the burst clock first, then fires at most one shot per call. When the clock runs out the
// burst ends, and shots still left are not fired.
void CWeapon::Update(float seconds) {
  if (burstTimer > 0.0f) burstTimer -= seconds;
  if (burstTimer <= 0.0f) {
    EndBurst();
    return;
  }
  if (shotTimer <= 0.0f) {
    // All shots are out but the clock still runs: this is the pause, during which StartBurst
    // begins nothing new.
    if (shotsLeft == 0) return;
    FireBurstShot();
    if (shotsLeft > 0) {
      // Adding the interval instead of setting it carries lateness over: a timer at -0.02 with an
      // interval of 0.1 becomes 0.08, which holds the average rate.
      shotTimer += record != nullptr ? record->shotInterval : 0.0f;
    } else {
      // The loop stops with the last shot, but the source stays referenced until EndBurst, after
      // the pause.
      if (soundSource != nullptr) {
        soundSource->StopLoop(loopSoundHandle);
        if (record != nullptr && record->endSound != 0) soundSource->Play(record->endSound);
      }
      loopSoundHandle = 0;
    }
  }
  shotTimer -= seconds;
}

// Update calls this on every idle frame too, so it must bear repetition: with the source already
// null, only the timers and the handle are cleared again.
void CWeapon::EndBurst() {
  shotTimer = 0.0f;
  burstTimer = 0.0f;
  if (soundSource != nullptr) {
    soundSource->StopLoop(loopSoundHandle);
    soundSource->Release();
    soundSource = nullptr;
  }
  loopSoundHandle = 0;
}

void CWeapon::FireBurstShot() {
  if (record == nullptr) return;
  // 1.
  FireOneShot();
  // Counted down here, after the shot, so that Update sees 0 right after the last one and ends the
  // loop sound.
  --shotsLeft;
  // 2. A vehicle fired at takes its share whatever the ray struck.
  if (IsVehicleUnit(burstUnit))
    burstUnit->Damage(1, static_cast<int32_t>(record->damageRating * 2.0f), 0, nullptr);
  // 3. Bursts do not test ammunition: callers do before they start one.
  if (record->noAmmoUse == 0) {
    // Rounds come from the magazine first; only an empty one draws straight from the pool, and
    // with neither the shot is fired all the same.
    if (magazineCount > 0) {
      --magazineCount;
    } else if (ammoPool != nullptr) {
      ammoPool->Consume(record->bulletAmmoKind, 1);
    }
  }
  // 4.
  if (fireMode == kFireModePrecision) {
    // A precision shot plays through the sound system directly and needs no source; other modes
    // are silent without one.
    if (CSoundSystem* sound = CSoundSystem::Get(); sound != nullptr && record->singleShotSound != 0)
      sound->PlaySoundCue(record->singleShotSound);
  } else if (soundSource != nullptr && record->singleShotSound != 0) {
    soundSource->Play(record->singleShotSound);
  }
}

void CWeapon::FireOneShot() {
  if (record == nullptr) return;
  // 1. The laser is not built; nothing points it.
  // 2.-3.
  const Vector3 muzzle = GetMuzzlePosition();
  // The ray starts ahead of the muzzle and ends beyond the aim point, both along the unspread
  // direction; the spread then moves only the far end.
  const Vector3 target{burstTarget[0], burstTarget[1], burstTarget[2]};
  const Vector3 dir = Unit(Sub(target, muzzle));
  const Vector3 start = Add(muzzle, Scale(dir, kShotBackOff));
  Vector3 end = Add(target, Scale(dir, kShotOvershoot));
  // 4.
  ApplyBulletSpread(start, &end, fireMode == kFireModePrecision ? 0.0f : kBurstSpread);
  // 5.
  const bool lit = UpdateMuzzleLight(muzzle);
  // Ejected even when the muzzle light was refused; only the `lit` result goes on to the impact
  // manager.
  EjectShell();
  // 6.-7.
  CGameObject* excluded = IsVehicleUnit(burstUnit) ? burstUnit : nullptr;
  // Cut to a whole 16-bit number before doubling: a rating of 12.7 gives 24, while the vehicle
  // share in FireBurstShot doubles first and gives 25. A vehicle aimed at is excluded from the ray
  // so that it does not take both.
  const auto damage = static_cast<int32_t>(2 * static_cast<int16_t>(static_cast<int32_t>(record->damageRating)));
  CGameObject* struck = nullptr;
  // On a hit `end` becomes the point struck, and on a miss it stays the spread end; the last step
  // uses it as the far end of the shot's effect.
  TraceBullet(start, end, damage, record->impactImpulse, excluded, 1, &end, &struck);
  // A soldier struck by the shot takes the hit through its health state; one
  // already out of action keeps the state it has.
  if (CAISoldier* victim = SoldierOfUnit(struck); victim != nullptr && !victim->IsOutOfAction())
    ApplyImpactDamage(victim, HolderOf(this), this, 0, nullptr, 0);
  // 8.
  bool tracer = false;
  if (record->impactImpulse > kTracerImpulse) {
    tracer = true;
  } else if (record->randomTracers != 0) {
    // Drawn from another generator than the spread, so this cosmetic choice does not shift the
    // burst's random sequence.
    tracer = CGameRandom::Get().Generator(CGameRandom::kCamera).NextFloat() < kTracerChance;
  }
  // 9.
  CImpactManager::Get().SpawnImpact(end, muzzle, tracer, record->muzzleFlashEffect, lit);
}

// The first shot sets the light up with one use; later shots only move it and restart its time.
// With one of the node flags set, the use is dropped and the light returns to its defaults.
bool CWeapon::UpdateMuzzleLight(const Vector3& at) {
  constexpr uint32_t kUnlitNodeFlags = 0x1 | 0x2 | 0x8;
  if ((flags & kUnlitNodeFlags) != 0) {
    if (muzzleLight.uses > 0 && --muzzleLight.uses < 1) muzzleLight = MuzzleLight{};
    return false;
  }
  const bool mounted = IsMounted();
  const float colour[4] = {1.0f, mounted ? 0.8f : 0.6f, mounted ? 0.4f : 0.2f, 1.0f};
  if (muzzleLight.uses == 0) {
    // A mounted weapon's flash reaches four times as far but lasts half as long.
    muzzleLight.radius = mounted ? 7.0f : 1.75f;
    muzzleLight.lifetime = mounted ? 0.1f : 0.2f;
    muzzleLight.flags = 0xC0000;
    muzzleLight.uses = 1;
  } else {
    muzzleLight.flags |= 0x10000;
  }
  muzzleLight.position = at;
  muzzleLight.elapsed = 0.0f;
  for (int i = 0; i < 4; ++i) muzzleLight.colour[i] = colour[i];
  return true;
}

void CWeapon::EjectShell() {
  if (shellNode == nullptr) return;
  // Without a muzzle node the weapon's own world matrix stands in.
  const Matrix44& muzzle = muzzleNode != nullptr ? muzzleNode->world : world;
  CImpactManager::Get().EjectShellCase(NodePosition(*shellNode), muzzle, shellNode->world, 1.0f);
}

Vector3 CWeapon::GetMuzzlePosition() const {
  if (muzzleNode != nullptr) return NodePosition(*muzzleNode);
  if (weaponId == kSmokeLauncherId) {
    // The salvo counter starts at 0 and the locators at 1, so the first launch uses "Smoke1".
    // FireShot advances the counter only at its end, which keeps the position steady during one
    // launch.
    const int n = salvoShot + 1 != 0 ? salvoShot + 1 : 1;
    char name[24];
    std::snprintf(name, sizeof name, "Smoke%d", n);
    // The tubes are the weapon's own nodes, or those of the node it hangs
    // on (a vehicle's dischargers).
    const uint32_t tube = CrcString(0, name);
    // The search takes a non-const root but changes nothing, which is why the cast is acceptable
    // in a const method.
    const VornObject* node = FindNodeInTree(const_cast<CWeapon*>(this), tube);
    if (node == nullptr && Parent() != nullptr) node = FindNodeInTree(Parent(), tube);
    if (node != nullptr) return NodePosition(*node);
  }
  // A model without a muzzle: the shot leaves from the weapon itself, which
  // sits in its holder's hand.
  return NodePosition(*this);
}

// Creates the projectile at the muzzle but does not load it; FireShot finds it only after
// SetLoadedProjectile.
CProjectile* CWeapon::LaunchProjectile(CGameObject* owner) {
  if (record == nullptr || record->projectileModelHash == 0) return nullptr;
  return CProjectile::CreateForWeapon(CProjectileManager::Get().live, owner, GetMuzzlePosition(), record->launchKind,
                                      record->projectileModelHash, 0);
}

// Fails without touching the salvo or the spread when the launcher's projectile is missing or no
// longer exists.
bool CWeapon::FireShot(CGameObject* owner, const Vector3& target) {
  CProjectile* loaded = LoadedProjectile();
  if (loaded == nullptr || record == nullptr) return false;
  // 2.
  const Vector3 m = GetMuzzlePosition();
  const Vector3 dir = Unit(Sub(target, m));
  const Vector3 p = Unit(Vector3{-dir.z, 0.0f, dir.x});
  // 3. A random direction square to the shot, `spread` long.
  const float a = BurstRandom().NextFloat() * kTwoPi * 0.5f;
  const float s = Sinf(a);
  const Quaternion q{s * dir.x, s * dir.y, s * dir.z, Cosf(a)};
  const Vector4 flat{p.x, p.y, p.z, 0.0f};
  Vector4 turned;
  QuatRotateVector(&turned, &q, &flat);
  const Vector3 offset{turned.x * spread, turned.y * spread, turned.z * spread};
  // Used up by this launch, so the next one flies straight unless the spread is set again.
  spread = 0.0f;
  // 4. The offset moves the aim point; the shell flies at it from the muzzle.
  const Vector3 aim = Add(target, offset);
  loaded->position = m;
  loaded->Launch(aim, Vector3{0.0f, 0.0f, 0.0f}, m, Scale(Unit(Sub(aim, m)), record->launchSpeed));
  // 5.
  loadedProjectileId = 0;
  launcherLoaded = 0;
  // 6.
  if (record->launchSound != 0 && (salvoShot == 0 || weaponId == kSmokeLauncherId)) {
    // The sound gets a source of its own at the muzzle, and our reference is given up at once. One
    // sound serves a whole salvo, except for the smoke launcher, which plays it at each launch.
    CSoundSource* source = CSoundSource::Take(CSoundSource::kKindPoint, m);
    source->Play(record->launchSound);
    source->Release();
  }
  (void)owner;
  // 7.
  if (record->launchEffect != 0) CImpactManager::Get().SpawnEffectToward(record->launchEffect, m, target, 1);
  // 8.
  if (++salvoShot >= record->launchesPerSalvo) {
    // With four launches per salvo the counter goes 0, 1, 2, 3, and the fourth launch completes
    // the salvo and sets it back to 0.
    ++salvoCount;
    salvoShot = 0;
  }
  return true;
}
