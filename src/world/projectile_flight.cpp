// Projectile flight: the per-frame update (fuse, own ballistics or the body
// or the holding node, the sweep or ray against the physics world, slides,
// water splashes, bounce sounds, the model), detonation by kind, smoke
// clouds and trails.
#include <algorithm>
#include <cmath>

#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "audio/positional_sound.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/math/vector3_arith.h"
#include "effects/effects_services.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "physics/physics_queries.h"
#include "platform/physics/kit_queries.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "world/game_object.h"
#include "world/projectile.h"
#include "world/world_services.h"

namespace {

// Step length for grenades and rocks in Update, so that their arcs do not depend on the frame
// rate.
constexpr float kFixedStep = 1.0f / 60.0f;
// Upper bound on the time one frame may add to stepRemainder. It limits a long hitch to about 60
// sub-steps instead of a growing backlog.
constexpr float kLongestFixedFrame = 1.0f;
// Only this share of gravity acts in flight: with the default -9.82 the pull is -2.946 per second.
constexpr float kGravityShare = 0.3f;
constexpr float kRegionSearch = 3.0f;
constexpr int32_t kWaterMaterial = 16;
constexpr float kDetonationBackOff = 0.02f;
constexpr float kSlideLift = 0.001f;
// Compared with a squared speed, so a slide counts as stopped below a speed of 0.1.
constexpr float kRestSpeed2 = 0.01f;
// Also a square: a contact must take more than 2 units of speed along the normal before it is
// heard.
constexpr float kSoundImpulse2 = 4.0f;
// A normal whose y is above 0.8 leans less than about 37 degrees from the vertical. Detonate then
// picks the floor variant of an explosion.
constexpr float kFloorNormalY = 0.8f;
constexpr uint32_t kRegionFlagOpen = 0x100;

constexpr uint32_t kSplashEffect = CrcStringConst("bullet_hit_water_biggun");
// The emission period of a smoke cloud and of trails and launch flashes.
constexpr float kSmokePeriod = 0.75f;
constexpr float kTrailPeriod = 0.25f;
constexpr uint32_t kSplashCue = 0x819A26EEu;
constexpr uint32_t kBounceCue = 0x0C41AD40u;
constexpr uint32_t kRockImpactCue = 0xCD6C3394u;
constexpr uint32_t kSmokeLoopCue = CrcStringConst("Weapons::wpn_smoke_grenade");

using vec3::Add;
using vec3::Dot;
using vec3::Length;
using vec3::Scale;
using vec3::Sub;
using vec3::Unit;
Vector3 Lerp(const Vector3& a, const Vector3& b, float f) {
  return Vector3{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)};
}

// Keeps the closest contact of the grenade sweep. A contact takes its
// surface material from the shape that carries it; surfaces 11 and 14 and
// contacts without a shape are passed over.
class SweepCollector final : public kit::CdPointCollector {
 public:
  // Called for each contact of the cast, in no assumed order. The first usable contact is taken
  // whatever its fraction, even 1.0; later ones must be strictly closer, so a tie keeps the
  // earlier one.
  void AddCdPoint(const kit::CdPoint& point) override {
    if (point.hit == nullptr) return;
    const kit::Shape* shape = GetContactMaterialShape(point.hit);
    if (shape == nullptr) return;
    const int32_t material = GetShapeKeyMaterial(shape, kit::ChainShapeKey(point.hit));
    if (material == 11 || material == 14) return;
    if (found && !(point.fraction < fraction)) return;
    found = true;
    fraction = point.fraction;
    normal = Vector3{point.normal.x, point.normal.y, point.normal.z};
    this->material = material;
  }
  bool found = false;
  float fraction = 1.0f;
  Vector3 normal{0.0f, 0.0f, 0.0f};
  int32_t material = 0;
};

// The effect and the sound are left to play out by themselves; the reference taken on the source
// is given back at once.
void Splash(const Vector3& point) {
  Matrix44 at = *Mat4Identity();
  at.m[12] = point.x;
  at.m[13] = point.y;
  at.m[14] = point.z;
  CParticleEffectManager::Get().SpawnEffect(kSplashEffect, at.m);
  CSoundSource* source = CSoundSource::Take(CSoundSource::kKindPoint, point);
  source->Play(kSplashCue);
  source->Release();
}

// The table is indexed by ProjectileKind, so its order must follow the enum. Kinds outside 0 to 9
// give "unknown".
const char* KindName(int32_t kind) {
  static const char* const kNames[] = {"none",   "frag grenade", "smoke grenade", "rifle grenade", "tank shell",
                                       "rocket", "mortar shell", "cannon shell",  "cannon shell",  "rock"};
  return kind >= 0 && kind <= 9 ? kNames[kind] : "unknown";
}

}  // namespace

// Returns false when the manager must drop the projectile. The order of the steps matters: the
// effect is served even at rest, the fuse runs before any movement, and the body or the holding
// node takes over before free flight is reached.
bool CProjectile::Update(float dt) {
  // 1.
  if (Has(kFlagDiscard)) return false;
  // 2. A following effect (smoke cloud, launch flash) stays at the
  // projectile; a cloud thins as more clouds rise. Once the effect system
  // has finished it, the projectile lets it go.
  if (effect != nullptr && !effectIsTrail) {
    Matrix44& local = effect->Local();
    local = *Mat4Identity();
    local.m[12] = position.x;
    local.m[13] = position.y;
    local.m[14] = position.z;
    if (kind == kProjectileSmokeGrenade) {
      // Up to three clouds keep the full rate, six give 3/6 = 0.5, and from twelve on the lower
      // limit of 0.25 holds.
      const float scale = ProjectileEffectCounter > 0 ? 3.0f / static_cast<float>(ProjectileEffectCounter) : 1.0f;
      effect->rate = std::clamp(scale, 0.25f, 1.0f);
    }
    // A count of 1 means that only the reference added by StartSmoke or StartTrail is left. The
    // smoke count has to be lowered here, because DropEffect does not touch it.
    if (effect->RefCount() == 1) {
      if (kind == kProjectileSmokeGrenade && ProjectileEffectCounter > 0) --ProjectileEffectCounter;
      DropEffect();
      StopSounds();
    }
  }
  // 3.
  if (Has(kFlagAtRest)) return true;
  // 4.
  if (life > 0.0f) {
    // A life of 0 means no running fuse. Detonate sets it back to 0, so the fuse fires once.
    life -= dt;
    if (life <= 0.0f) {
      StopSounds();
      Detonate();
      return Has(kFlagKeepAfterDetonation);
    }
  }
  // 5.
  const Vector3 p0 = position;
  // 6.
  bool open_region = false;
  // A held projectile skips the region search. In an open region the body and node branches below
  // are passed over and the projectile flies by its own ballistics.
  if (anchorNode == nullptr) {
    const Vector4 at = vec3::Point(p0);
    if (CNavRegion* region = CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &at, nullptr, kRegionSearch)) {
      if ((region->Flags() & kRegionFlagOpen) != 0) {
        // Kept after the projectile leaves the region, since Detonate uses it to report the
        // explosion there.
        regionId = region->GetId();
        open_region = true;
      }
    }
  }
  if (!open_region) {
    // 7. The body carries it (tested alone: a projectile without a mesh
    // keeps its one body).
    if (body != nullptr) {
      // The simulation owns the motion now: position and model are copied from the body, and the
      // ballistics, sweep and hit handling below are not run.
      const Matrix44 transform = body->GetTransformMatrix();
      if (mesh != nullptr) {
        mesh->Local() = transform;
        mesh->UpdateWorldMatrix(true);
      }
      position = Vector3{transform.m[12], transform.m[13], transform.m[14]};
      return true;
    }
    // 8. The holding node carries it.
    if (anchorNode != nullptr) {
      position = Vector3{anchorNode->world.m[12], anchorNode->world.m[13], anchorNode->world.m[14]};
      if (mesh != nullptr) {
        mesh->Local() = anchorNode->world;
        mesh->UpdateWorldMatrix(true);
        // The model does not inherit visibility from the node, so a hidden holder must hide it
        // here. Free flight shows it again.
        mesh->SetHidden(anchorNode->IsAncestorHidden());
      }
      return true;
    }
  }
  // 9. Free flight.
  if (mesh != nullptr) mesh->SetHidden(false);
  // An exact test, which works because the slide code below writes true zeros when it stops a
  // projectile.
  if (velocity.x == 0.0f && velocity.y == 0.0f && velocity.z == 0.0f) return true;
  // 10.
  auto step = [this](float h) {
    // The position moves with the velocity from before this step's gravity. pushOut is a
    // displacement, not a speed: it is added once without h and then cleared, so only the first
    // sub-step after a contact applies it.
    position = Add(position, Scale(velocity, h));
    position = Add(position, pushOut);
    velocity.y += gravity * kGravityShare * h;
    velocity = Add(velocity, Scale(acceleration, h));
    pushOut = Vector3{0.0f, 0.0f, 0.0f};
  };
  if (kind == kProjectileFragGrenade || kind == kProjectileSmokeGrenade || kind == kProjectileRock) {
    // Time that does not fill a step is carried over. A frame of 0.04 s runs two steps of 1/60 s
    // and leaves about 0.0067 s; a very short frame may run none.
    stepRemainder += dt < kLongestFixedFrame ? dt : kLongestFixedFrame;
    while (stepRemainder > kFixedStep) {
      step(kFixedStep);
      stepRemainder -= kFixedStep;
    }
  } else {
    // The other kinds take the whole frame as one step.
    step(dt);
  }
  const Vector3 p1 = position;
  // 11.
  bool hit = false;
  Vector3 hit_point{0.0f, 0.0f, 0.0f};
  Vector3 normal{0.0f, 0.0f, 0.0f};
  const bool ghost = Has(kFlagGhost);
  if (phantom != nullptr && Has(kFlagSweep)) {
    SweepCollector collector;
    // The sweep runs from P0: the phantom stays where the projectile was
    // made while a hand or a launcher holds it, and where it was before a
    // slide moved the projectile on.
    phantom->SetPosition(kit::Vec3{p0.x, p0.y, p0.z});
    phantom->LinearCast(kit::Vec3{p1.x, p1.y, p1.z}, collector);
    if (collector.found) {
      const Vector3 at = Lerp(p0, p1, collector.fraction);
      // For a non-ghost, water is no obstacle: it splashes and flies on. Only the closest contact
      // is known, so ground behind the water surface is not noticed in this frame. For a ghost,
      // water counts as a hit.
      if (collector.material == kWaterMaterial && !ghost) {
        Splash(at);
      } else {
        hit = true;
        hit_point = at;
        normal = collector.normal;
        if (!ghost && !open_region) {
          // The position goes back to the start of the frame before the body is made, so the
          // projectile is not left beyond the surface. No body can exist yet at this point,
          // because step 7 would have returned.
          position = p0;
          CreateRigidBody();
        }
      }
    }
    // After a hit the phantom stays at P0; the next sweep places it anew anyway.
    if (!hit) phantom->SetPosition(kit::Vec3{p1.x, p1.y, p1.z});
  } else {
    RayHit ray;
    ray.request = 11;
    const Vector4 from = vec3::Point(p0), to = vec3::Point(p1);
    if (CPhysicsManager::Get().CastRay(&from, &to, &ray, 14, collisionGroup)) {
      if (ray.material == kWaterMaterial && !ghost) {
        Splash(ray.point);
      } else {
        hit = true;
        hit_point = ray.point;
        normal = ray.normal;
      }
    }
  }
  // 12.
  if (hit) {
    lastNormal = normal;
    if (ghost) velocity = normal;
    if (!Has(kFlagSlides)) {
      // Velocity still points along the flight for a non-ghost, so this backs the blast off 0.02
      // in front of the surface. A sliding projectile skips this branch and waits for its fuse.
      position = Sub(hit_point, Scale(Unit(velocity), kDetonationBackOff));
      if (!Has(kFlagDetonated)) {
        StopSounds();
        Detonate();
        return Has(kFlagKeepAfterDetonation);
      }
    } else {
      const Vector3 d = Sub(position, p0);
      // A contact whose normal agrees with the movement is being left already, so it is ignored.
      if (!(Dot(normal, d) > 0.0f)) {
        const float pen = -Dot(normal, d);
        // Example with floor normal (0, 1, 0), P0 (0, 0.1, 0) and P1 (0.2, -0.1, 0): pen is 0.2
        // and t is (0.2, 0.1, 0), the end point without the movement into the floor. The position
        // becomes (0.1, 0.001, 0), just above the hit, and pushOut (0.1, 0.099, 0) carries the
        // rest into the next step.
        const Vector3 t = Add(position, Scale(normal, pen));
        position = Add(hit_point, Scale(normal, kSlideLift));
        pushOut = Sub(t, position);
        // Cancels the speed along the normal without a rebound: (3, -4, 0) on a floor gives j =
        // (0, 4, 0) and leaves (3, 0, 0). The squared length of j, here 16, later decides whether
        // the impact is heard.
        const Vector3 j = Scale(normal, -Dot(velocity, normal));
        velocity = Add(velocity, j);
        // Damping per contact, not per second: x drops from 3 to 2.7. Vertical speed is halved on
        // fairly level ground and loses a tenth on steeper surfaces.
        velocity.x *= 0.9f;
        velocity.z *= 0.9f;
        velocity.y *= normal.y > 0.5f ? 0.5f : 0.9f;
        SetRandomSpin(5.0f);
        if (Dot(velocity, velocity) < kRestSpeed2) {
          velocity = Vector3{0.0f, 0.0f, 0.0f};
          // Rest is granted only after detonation. Update returns on the rest flag before it
          // counts down life, so a stopped grenade with a live fuse must not carry it.
          flags = Has(kFlagDetonated) ? flags | kFlagAtRest : flags & ~kFlagAtRest;
        }
        if (!ghost && Dot(j, j) > kSoundImpulse2) {
          CSoundSource* source = CSoundSource::Take(CSoundSource::kKindImpact, hit_point);
          if (kind == kProjectileRock) {
            source->PlayWithVariable(kRockImpactCue, "force", 0.15f);
          } else {
            source->Play(kBounceCue);
          }
          source->Release();
        }
      }
    }
  }
  // 13.
  if (!ghost) spin = Scale(spin, 1.0f - 0.1f * dt);
  // 14.
  distance += Length(Sub(p0, position));
  // 15.
  if (mesh == nullptr) return true;
  if (Has(kFlagLaunched)) {
    // Launched kinds point along their velocity, and spin has no part in their orientation.
    const Vector4 direction = vec3::Point(velocity), up{0.0f, 1.0f, 0.0f, 0.0f}, at = vec3::Point(position);
    MatrixFromDirection(&mesh->Local(), &direction, &up, &at);
  } else {
    Matrix44& local = mesh->Local();
    if (!ghost) {
      Matrix44 rx, ry, rz, turn, turned;
      // Thrown kinds tumble: this frame's small turns about the three axes are combined and
      // applied to the model's present orientation, so they add up over the frames.
      rx.RotationB(spin.x * dt);
      Mat4FromYaw(&ry, spin.y * dt);
      rz.RotationA(spin.z * dt);
      MatrixMultiply(&turn, &rx, &ry);
      MatrixMultiply(&turned, &turn, &rz);
      MatrixMultiply(&turn, &turned, &local);
      local = turn;
    }
    local.m[12] = position.x;
    local.m[13] = position.y;
    local.m[14] = position.z;
    local.m[15] = 1.0f;
  }
  mesh->UpdateWorldMatrix(true);
  if (!ghost && loopCue != 0) {
    // The source is taken on first need and moved every frame. A handle of 0 means the loop is not
    // playing, and a failed start gives the source up through StopSounds.
    if (soundSource == nullptr) soundSource = CSoundSource::Take(CSoundSource::kKindPoint, position);
    soundSource->Place(position, velocity);
    if (soundHandle == 0) {
      soundHandle = soundSource->StartLoop(loopCue);
      if (soundHandle == 0) StopSounds();
    }
  }
  // 16. A moving trail is drawn along the path in seven sub-steps.
  if (effect != nullptr && effectIsTrail) {
    constexpr int kTrailSteps = 7;
    Vector3 e = effect->WorldPosition();
    // The trail starts from where the effect was left, not from P0. A gap of 7 units becomes seven
    // updates 1 unit apart, each with a seventh of dt, so a fast rocket leaves a continuous trail
    // instead of clumps.
    const Vector3 step = Scale(Sub(position, e), 1.0f / kTrailSteps);
    const float h = dt / kTrailSteps;
    const Matrix44 camera = *Mat4Identity();
    for (int i = 0; i < kTrailSteps; ++i) {
      e = Vector3{e.x + step.x, e.y + step.y, e.z + step.z};
      Matrix44& local = effect->Local();
      local.m[12] = e.x;
      local.m[13] = e.y;
      local.m[14] = e.z;
      effect->Update(camera, h, i == kTrailSteps - 1);
    }
    effect->UpdateWorldMatrix(true);
  }
  return true;
}

// Reached from the fuse or from a hit in Update. It marks the projectile as detonated but does not
// remove it; the caller decides that from kFlagKeepAfterDetonation.
void CProjectile::Detonate() {
  // A ghost changes only its own state: no explosion, smoke or report to the region.
  if (Has(kFlagGhost)) {
    life = 0.0f;
    flags |= kFlagDetonated;
    return;
  }
  CEffectsManager& effects = CEffectsManager::Get();
  bool exploded = false;
  auto explode = [&](int32_t type, const Vector3& direction, int32_t part_flags) {
    effects.SpawnExplosion(static_cast<uint32_t>(part_flags), position, type, holder, direction.x,
                           direction.y, direction.z, 0, 0);
    exploded = true;
  };
  // lastNormal is from the latest hit. If nothing was hit it is still zero, so the floor variant
  // is not chosen.
  const bool floor = lastNormal.y > kFloorNormalY;
  const Vector3 against = Scale(lastNormal, -1.0f);
  switch (kind) {
    case kProjectileFragGrenade: {
      // The blast never depends on a camera: the camera only turns the
      // visual toward the viewer; without one it points down.
      Vector3 direction{0.0f, -1.0f, 0.0f};
      CRenderer* renderer = GetRenderer();
      if (const VornCamera* camera = renderer != nullptr ? renderer->MainCamera() : nullptr) {
        const float* eye = camera->world.Row(3);
        const Vector3 view = Unit(Sub(position, Vector3{eye[0], eye[1], eye[2]}));
        // Tilts the line of sight downward: a level view of (0, 0, 1) becomes about (0, -0.71,
        // 0.71).
        direction = Unit(Sub(view, Vector3{0.0f, 1.0f, 0.0f}));
      }
      explode(0, direction, -1);
      break;
    }
    case kProjectileSmokeGrenade:
      // Smoke does not set exploded, so the region is not told of an explosion.
      StartSmoke();
      break;
    case kProjectileRifleGrenade:
      // The direction points into the surface that was hit, opposite to its normal.
      explode(floor ? 2 : 3, against, -1);
      break;
    case kProjectileTankShell:
    case kProjectileBmpShell:
      // The direction is the velocity as it stands, not brought to unit length.
      explode(4, velocity, -1);
      break;
    case kProjectileRocket:
      explode(floor ? 9 : 8, against, -1);
      break;
    case kProjectileMortarShell:
      explode(6, Vector3{0.0f, 0.0f, 0.0f}, -1);
      break;
    case kProjectileBradleyShell:
      explode(5, velocity, -1);
      break;
    default:
      break;
  }
  life = 0.0f;
  // Keeps a later hit in Update from detonating a kept projectile again.
  flags |= kFlagDetonated;
  LOG_DEBUG("world", "projectile %08X (%s) detonates at (%.2f, %.2f, %.2f)%s", id, KindName(kind),
            static_cast<double>(position.x), static_cast<double>(position.y), static_cast<double>(position.z),
            exploded ? "" : " without an explosion");
  if (exploded && regionId != 0) {
    // Only the id is stored, so the region is looked up again and may no longer be found.
    if (CNavRegion* region = CNavWorld::FindRegionById(CNavWorld::Get(), regionId))
      CSpawnManager::Get().HandleExplosionInRegion(region, holder);
  }
}

void CProjectile::StartSmoke() {
  const CProjectileManager& manager = CProjectileManager::Get();
  if (manager.smokeEffect == 0) return;
  // The cloud is replicated (it blocks sight alike on every console):
  // world collisions and an endless stream at 0.75 s.
  DropEffect();
  effect = CParticleEffectManager::Get().SpawnReplicatedEffect(manager.smokeEffect, position);
  // The projectile's own reference, on which the RefCount test in Update relies. DropEffect gives
  // it back.
  effect->AddRef();
  effect->SetCollisionMode(2);
  effect->SetEndlessEmission(kSmokePeriod);
  effectIsTrail = false;
  loopCue = kSmokeLoopCue;
  // Counts the clouds now rising for the thinning in Update, which also lowers it once the effect
  // has finished.
  ++ProjectileEffectCounter;
  if (Has(kFlagGhost)) return;
  if (soundSource == nullptr) soundSource = CSoundSource::Take(CSoundSource::kKindPoint, position);
  soundSource->Place(position, velocity);
  // A loop that is already playing is kept and not started a second time.
  if (soundHandle == 0) {
    soundHandle = soundSource->StartLoop(loopCue);
    if (soundHandle == 0) StopSounds();
  }
}

void CProjectile::DropEffect() {
  if (effect == nullptr) return;
  effect->Release();
  effect = nullptr;
  effectIsTrail = false;
}

void CProjectile::StartTrail() {
  // An effect already held is kept, so a second call does nothing.
  if (effect != nullptr) return;
  const CProjectileManager& manager = CProjectileManager::Get();
  uint32_t effect_hash = 0;
  if (kind == kProjectileRocket) effect_hash = manager.rocketTrail;
  if (kind == kProjectileMortarShell) effect_hash = manager.mortarFlash;
  if (effect_hash == 0) return;
  Matrix44 at = *Mat4Identity();
  at.m[12] = position.x;
  at.m[13] = position.y;
  at.m[14] = position.z;
  effect = CParticleEffectManager::Get().SpawnEffect(effect_hash, at.m);
  effect->AddRef();
  effect->SetEndlessEmission(kTrailPeriod);
  // Chooses who moves the effect: a rocket's trail is stepped along the path at the end of Update,
  // while a mortar's flash is simply placed at the projectile near its start.
  effectIsTrail = kind == kProjectileRocket;
  // The projectile steps its trail itself while it holds it.
  effect->ownerUpdated = effectIsTrail;
}
