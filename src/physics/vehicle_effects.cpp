/*
 * Turns a vehicle's chassis motion into engine sound, rumble, wheel dust and exhaust smoke. Init
 * copies the cues and exhaust places from the physics block; after that each frame derives a load
 * and a speed figure from the chassis velocities. The load drives the engine loop's variable, the
 * rev cue and the rumble, while the speed figure drives the emission rates. Sound source, loop
 * handle and particle effects are taken on first need and kept in members that go back to null
 * when released, so a later frame can take them anew. A cue that fails to play is set to 0 and not
 * tried again.
 */
#include "physics/vehicle_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/positional_sound.h"
#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "input/controller_rumble.h"
#include "physics/physics_body.h"
#include "physics/vehicle.h"
#include "platform/physics/kit_body.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"

namespace {

// The engine's speed figure per metre a second of the chassis.
constexpr float kSpeedScale = 0.2777778f;
// Above this figure (3.6 m/s) the vehicle counts as moving for its dust and
// exhaust.
constexpr float kMovingSpeed = 1.0f;
// Idle seconds after which a new pull revs the engine.
constexpr float kRevIdleTime = 0.5f;
// With a speed figure of 0.1 the load reaches this, which is 0.36 m/s, so almost any movement ends
// the idling.
constexpr float kRevLoad = 0.01f;
constexpr float kRumbleLoad = 0.1f;
constexpr float kRumbleDistance = 50.0f;

// The effect's emitters stop at once but keep what they made: an effect of
// the vehicle's that is let go dies out on its own.
void LetGo(CParticleEffect*& effect) {
  // The slot is passed by reference and cleared at the end, so a second call does nothing and a
  // later PlaceEffect spawns afresh.
  if (effect == nullptr) return;
  effect->StopEmitting(0.0f);
  effect->Release();
  effect = nullptr;
}

bool CueEnded(const CSoundHandle* handle) {
  const CSoundCue* cue = handle->Cue();
  return cue == nullptr || cue->stopped || cue->IsIdle();
}

}  // namespace

CVehicleEffects::CVehicleEffects(CVehicle* vehicle) : vehicle_(vehicle) {
  // Both slots start out marked as unused, so ExhaustSet is false until Init finds a place for
  // them.
  for (Matrix44& m : exhaust) {
    m = *Mat4Identity();
    m.m[13] = kUnusedExhaustHeight;
  }
}

CVehicleEffects::~CVehicleEffects() { Release(); }

void CVehicleEffects::Init() {
  const VehiclePhysicsDescription& d = vehicle_->physics;
  // Without both cues all four stay 0, and UpdateEngineSound then returns before it takes a
  // source.
  if (d.rev_cue != 0 && d.loop_cue != 0) {
    start_cue = d.start_cue;
    stop_cue = d.stop_cue;
    rev_cue = d.rev_cue;
    loop_cue = d.loop_cue;
    std::memcpy(engine_variable, d.engine_variable, sizeof engine_variable);
    // The block's name may fill the whole array, so the last byte is forced to be a terminator
    // before the name is used as a string.
    engine_variable[sizeof engine_variable - 1] = '\0';
  }
  for (int i = 0; i < kExhausts; ++i) {
    const kit::Vec3& p = d.exhaust_positions[i];
    // A position of exactly 0, 0, 0 means that the block sets no exhaust here; the slot keeps its
    // unused mark.
    if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) continue;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(d.exhaust_angles[i][0]) ||
        !std::isfinite(d.exhaust_angles[i][1])) {
      LOG_WARN(logcat::kPhysics, "vehicle %08X: exhaust %d's place is no number; it has none", vehicle_->NameHash(), i);
      continue;
    }
    Matrix44 tilt;
    tilt.RotationA(d.exhaust_angles[i][0]);
    Matrix44 yaw;
    Mat4FromYaw(&yaw, d.exhaust_angles[i][1]);
    // With row vectors the left matrix acts first: tilt, then yaw. The position is written
    // afterwards, so neither rotation moves it.
    MatrixMultiply(&exhaust[i], &tilt, &yaw);
    exhaust[i].m[12] = p.x;
    exhaust[i].m[13] = p.y;
    exhaust[i].m[14] = p.z;
    exhaust[i].m[15] = 1.0f;
  }
}

Vector3 CVehicleEffects::ChassisPosition() const { return vehicle_->ChassisPosition(); }

// Vertical speed is left out, so a falling vehicle does not count as moving. At 10 m/s along the
// ground the figure is about 2.78.
float CVehicleEffects::HorizontalSpeed() const {
  if (!vehicle_->HasRig()) return 0.0f;
  const kit::Vec3 v = vehicle_->Rig().Chassis()->GetLinearVelocity();
  const float x = v.x * kSpeedScale, z = v.z * kSpeedScale;
  return std::sqrt(x * x + z * z);
}

// The larger of the two wins, so turning on the spot also loads the engine: 2 rad/s gives 1.0, as
// much as driving at 36 m/s. The result is not capped here; the sound update clamps it.
float CVehicleEffects::EngineLoad() const {
  float load = 0.1f * HorizontalSpeed();
  if (vehicle_->HasRig()) {
    const kit::Vec3 w = vehicle_->Rig().Chassis()->GetAngularVelocity();
    const float turn = 0.25f * (w.x * w.x + w.y * w.y + w.z * w.z);
    if (turn > load) load = turn;
  }
  return load;
}

float CVehicleEffects::CameraDistanceSquared() const {
  CRenderer* renderer = GetRenderer();
  const VornCamera* camera = renderer != nullptr ? renderer->MainCamera() : nullptr;
  // Four times the silent limit is 10000, so the caller's distance test fails and the engine sound
  // is stopped.
  if (camera == nullptr) return kSilentDistanceSquared * 4.0f;
  const float* eye = camera->world.Row(3);
  const Vector3 at = ChassisPosition();
  const float dx = eye[0] - at.x, dy = eye[1] - at.y, dz = eye[2] - at.z;
  return dx * dx + dy * dy + dz * dz;
}

CSoundSource* CVehicleEffects::GetSoundSource() {
  if (source_ == nullptr) {
    // Never null: an inert source when the system has none to give.
    source_ = CSoundSource::Take(CSoundSource::kKindPoint, ChassisPosition());
  }
  return source_;
}

// Expects source_ to be held and loop_ to be null. On failure loop_ stays null and loop_cue
// becomes 0, which ends the engine sound for this vehicle instead of retrying every frame.
void CVehicleEffects::StartLoop() {
  CSoundSource* source = source_;
  if (rev_cue != 0 && start_cue != 0 && !source->PlayCue(start_cue)) start_cue = 0;
  loop_ = source->PrepareCue(loop_cue);
  if (loop_ == nullptr) {
    LOG_INFO(logcat::kPhysics, "vehicle %08X: its engine's loop cue %08X does not play; it stays silent",
             vehicle_->NameHash(), loop_cue);
    loop_cue = 0;
    return;
  }
  // Set before Play, so that the loop does not begin with some other load.
  if (engine_variable[0] != '\0') loop_->SetVariable(engine_variable, 0.0f);
  if (!loop_->Play()) {
    loop_->Release();
    loop_ = nullptr;
    loop_cue = 0;
    return;
  }
  if (!engine_logged_) {
    LOG_INFO(logcat::kPhysics, "vehicle %08X: engine sound starts (loop %08X, variable \"%s\")", vehicle_->NameHash(),
             loop_cue, engine_variable);
    engine_logged_ = true;
  }
}

void CVehicleEffects::UpdateEngineSound(float dt) {
  // Cleared ahead of the early returns, so a frame without rumble does not show the strength of an
  // earlier one.
  last_rumble = 0.0f;
  // 1.
  if (vehicle_->IsHidden() || engine_sound == 0) {
    StopEngineSound(false);
    return;
  }
  // 2.-3.
  const float load = EngineLoad();
  if (loop_cue == 0) return;
  // 4.
  const float d2 = CameraDistanceSquared();
  if (d2 > kSilentDistanceSquared) {
    StopEngineSound(false);
    return;
  }
  // 5.
  const bool driving = vehicle_->HasRig() && vehicle_->Rig().Controller() != nullptr;
  CSoundSystem* system = CSoundSystem::Get();
  const float voices = system != nullptr ? system->GetEngineVoiceFigure() : 1.0f;
  // At 40 m (d2 = 1600) a voice figure of 0.5 or more skips this step, so no loop starts there; at
  // 20 m the figure does not matter.
  if (voices < 0.5f || d2 < kNearDistanceSquared) {
    if (!driving) {
      // was_driving still holds the previous frame's value here, so the stop cue plays on the
      // change from driving to not driving and not on every idle frame.
      if (was_driving != 0) StopEngineSound(true);
    } else if (GetSoundSource() != nullptr) {
      source_->Place(ChassisPosition(), Vector3{0.0f, 0.0f, 0.0f});
      // A loop that ended by itself is dropped first, so that the null test below starts a new one
      // in the same frame.
      if (loop_ != nullptr && CueEnded(loop_)) {
        loop_->Release();
        loop_ = nullptr;
      }
      if (loop_ == nullptr) StartLoop();
      if (load > kRevLoad) {
        // After 0.6 s of idling the next pull revs; a pause of 0.3 s does not. Under load the
        // timer is reset every frame, so one pull revs once.
        if (idle_time > kRevIdleTime && rev_cue != 0 && !source_->PlayCue(rev_cue)) rev_cue = 0;
        idle_time = 0.0f;
      } else {
        idle_time += dt;
      }
    }
  }
  // 6.
  was_driving = driving ? 1 : 0;
  // 7.
  if (loop_ == nullptr || engine_variable[0] == '\0') return;
  const float target = std::min(1.0f, std::max(0.0f, load));
  const float gap = target - smoothed_load;
  // The smoothed load moves at one unit a second. With dt 0.033 a gap of 0.5 closes by 0.033,
  // while a gap of 0.02 snaps to the target; without the snap it would swing around it.
  if (std::fabs(gap) < dt) {
    smoothed_load = target;
  } else {
    smoothed_load += gap > 0.0f ? dt : -dt;
  }
  loop_->SetVariable(engine_variable, std::min(1.0f, std::max(0.0f, smoothed_load)));
  if (load > kRumbleLoad) {
    const float distance = std::min(kRumbleDistance, std::sqrt(d2));
    // Fades with distance: 0.3 at 3 m, 0.13 at 20 m and nothing from 33 m on.
    const float strength = 0.33f - 0.01f * distance;
    if (strength > 0.0f) {
      CControllerRumble::Get().Play(strength * 0.1f, 3.0f, strength, 3.0f);
      last_rumble = strength;
    }
  }
}

void CVehicleEffects::StopEngineSound(bool play_stop_cue) {
  if (loop_ != nullptr) {
    loop_->Stop(true);
    loop_->Release();
    loop_ = nullptr;
  }
  // The loop is already gone here; without a source there is nothing to play the stop cue on.
  if (source_ == nullptr) return;
  if (play_stop_cue && stop_cue != 0) {
    if (source_->PlayCue(stop_cue)) {
      LOG_INFO(logcat::kPhysics, "vehicle %08X: engine stops", vehicle_->NameHash());
    } else {
      stop_cue = 0;
    }
  }
  // Released after the stop cue has been started on it; the next GetSoundSource takes a new one.
  source_->Release();
  source_ = nullptr;
}

void CVehicleEffects::SilenceForGood(bool play_stop_cue) {
  StopEngineSound(play_stop_cue);
  // A loop_cue of 0 is what keeps UpdateEngineSound from starting the engine again.
  start_cue = stop_cue = rev_cue = loop_cue = 0;
}

CParticleEffect* CVehicleEffects::PlaceEffect(CParticleEffect* effect, uint32_t template_hash, const Matrix44& at) {
  if (effect == nullptr) {
    // Without its template the level has no such effect: nothing to keep.
    CParticleEffectManager& manager = CParticleEffectManager::Get();
    if (manager.FindTemplate(template_hash) == nullptr) return nullptr;
    effect = manager.SpawnEffect(template_hash, at.m);
    if (effect == nullptr) return nullptr;
    // This reference belongs to the slot that keeps the pointer, and LetGo gives it back.
    effect->AddRef();
    effect->SetEndlessEmission(kEmitterPeriod);
  }
  effect->Local() = at;
  effect->UpdateWorldMatrix(true);
  return effect;
}

void CVehicleEffects::UpdateDustAndExhaust(float dt) {
  const float speed = HorizontalSpeed();
  const bool moving = speed > kMovingSpeed;
  // 2. Dust at each driven wheel's contact with the ground.
  if (kDustEffect != 0 && vehicle_->HasRig()) {
    // Moving already means a figure above 1, so the product is over 5 and the result is either 1
    // or 0.
    const float intensity = moving ? std::min(5.0f * speed, 1.0f) : 0.0f;
    for (int i = 0; i < kDustWheels; ++i) {
      // Indices 0 to 3 give axle 0 side 0, axle 0 side 1, axle 1 side 0 and axle 1 side 1.
      // GetWheelTransform takes the side first.
      const int axle = i / 2, side = i % 2;
      Matrix44 at = *Mat4Identity();
      const kit::Transform wheel = vehicle_->Rig().GetWheelTransform(side, axle);
      at.m[12] = wheel.translation.x;
      // The wheel's centre lowered by its radius, which puts the dust at the ground.
      at.m[13] = wheel.translation.y - vehicle_->physics.axles[axle].wheel_radius;
      at.m[14] = wheel.translation.z;
      // Taken the first time there is dust to throw.
      if (dust_effect_[i] == nullptr && intensity <= 0.0f) continue;
      dust_effect_[i] = PlaceEffect(dust_effect_[i], kDustEffect, at);
      if (dust_effect_[i] != nullptr) dust_effect_[i]->rate = intensity;
    }
  }
  // 3. The exhausts follow the load, falling slowly once it eases.
  if (kExhaustEffect == 0) return;
  for (int i = 0; i < kExhausts; ++i) {
    if (!ExhaustSet(i)) continue;
    const float target = moving ? 0.5f * speed : 0.0f;
    // Rises at once but falls by steps. The level is shared, so each exhaust in use lowers it:
    // from 1 to the show level of 0.4 takes 4 s with one exhaust and 2 s with two.
    exhaust_level = target > exhaust_level ? target : exhaust_level - kExhaustFallRate * dt;
    exhaust_level = std::min(1.0f, std::max(0.0f, exhaust_level));
    const float shown = exhaust_level > kExhaustShowLevel ? exhaust_level : 0.0f;
    // Taken the first time it smokes.
    if (exhaust_effect_[i] == nullptr && shown <= 0.0f) continue;
    Matrix44 world;
    // Exhaust first, then vehicle: the row-vector order that carries the vehicle-space place into
    // the world.
    MatrixMultiply(&world, &exhaust[i], &vehicle_->world);
    exhaust_effect_[i] = PlaceEffect(exhaust_effect_[i], kExhaustEffect, world);
    if (exhaust_effect_[i] != nullptr) exhaust_effect_[i]->rate = shown;
  }
  if (moving && !dust_logged_) {
    LOG_INFO(logcat::kPhysics, "vehicle %08X: dust and exhaust at speed figure %.2f (exhaust level %.2f)",
             vehicle_->NameHash(), static_cast<double>(speed), static_cast<double>(exhaust_level));
    dust_logged_ = true;
  }
}

// Can be called more than once, as the destructor does after an earlier call: every pointer it
// lets go is cleared.
void CVehicleEffects::Release() {
  StopEngineSound(false);
  for (CParticleEffect*& effect : exhaust_effect_) LetGo(effect);
  for (CParticleEffect*& effect : dust_effect_) LetGo(effect);
}
