#pragma once
// A vehicle's running effects: the engine sound (start, loop with the load
// in its engine variable, rev and stop cues), the dust at its wheels, the
// exhaust smoke and the controller rumble of a vehicle driving near the
// camera. Owned by its vehicle, set up from the vehicle's physics block,
// stepped by the vehicle's frame while it is neither hidden nor destroyed.
// The sound source it takes is the vehicle's: the turret and the machine
// gun sound on it too.
#include <cstdint>

#include "core/math/math_types.h"
#include "core/text/crc_string.h"

class CParticleEffect;
class CSoundHandle;
class CSoundSource;
class CVehicle;

class CVehicleEffects {
 public:
  static constexpr uint32_t kDustEffect = CrcStringConst("vehicle_smoke");
  static constexpr uint32_t kExhaustEffect = CrcStringConst("vehicle_exhaust");
  // The translation height that marks an exhaust slot as unused.
  static constexpr float kUnusedExhaustHeight = 1000.0f;
  static constexpr int kExhausts = 2;
  static constexpr int kDustWheels = 4;
  // Beyond these squared distances from the camera the engine is silent
  // (50 m), and within the first one it sounds whatever the voice load (30 m).
  static constexpr float kSilentDistanceSquared = 2500.0f;
  static constexpr float kNearDistanceSquared = 900.0f;
  // The exhaust level falls by this share a second per exhaust; it smokes
  // only above kExhaustShowLevel.
  static constexpr float kExhaustFallRate = 0.15f;
  static constexpr float kExhaustShowLevel = 0.4f;
  // The emitters' period of a wheel's dust and an exhaust (seconds).
  static constexpr float kEmitterPeriod = 0.5f;

  explicit CVehicleEffects(CVehicle* vehicle);
  ~CVehicleEffects();
  CVehicleEffects(const CVehicleEffects&) = delete;
  CVehicleEffects& operator=(const CVehicleEffects&) = delete;

  // The cues (only when the block names both a rev and a loop cue) and the
  // exhaust transforms of the vehicle's physics block.
  void Init();
  // The frame's steps, in this order; then Advance adds the frame to the
  // running time.
  void UpdateEngineSound(float dt);
  void UpdateDustAndExhaust(float dt);
  void Advance(float dt) { running_time += dt; }
  // The engine's load from the chassis: 0.1 x its speed figure, or 0.25 x
  // its squared turn rate when that is more.
  float EngineLoad() const;
  // The speed figure: the chassis's horizontal speed (x and z only) x
  // 0.2777778; above 1 the vehicle throws dust and smokes.
  float HorizontalSpeed() const;
  // The vehicle's sound source, taken (a point source at the chassis) on
  // first need; null only while the sound system has none at all.
  CSoundSource* GetSoundSource();
  CSoundSource* HeldSoundSource() const { return source_; }
  // Stops the loop and lets the source go, playing the stop cue first when
  // asked and there is one.
  void StopEngineSound(bool play_stop_cue);
  // The destruction: the stop cue plays (when asked) and the engine never
  // starts again.
  void SilenceForGood(bool play_stop_cue = true);
  // Engine sound off, both exhausts and the wheels' dust let go.
  void Release();
  bool LoopPlaying() const { return loop_ != nullptr; }
  CParticleEffect* ExhaustEffect(int i) const { return i >= 0 && i < kExhausts ? exhaust_effect_[i] : nullptr; }
  CParticleEffect* DustEffect(int i) const { return i >= 0 && i < kDustWheels ? dust_effect_[i] : nullptr; }
  bool ExhaustSet(int i) const { return exhaust[i].m[13] != kUnusedExhaustHeight; }

  // The exhaust transforms in the vehicle's space (row vectors, the
  // position in the fourth row).
  Matrix44 exhaust[kExhausts];
  float exhaust_level = 0.0f;
  uint32_t start_cue = 0;
  uint32_t stop_cue = 0;
  uint32_t rev_cue = 0;
  uint32_t loop_cue = 0;
  char engine_variable[33] = {};
  // Saved with the vehicle: a recorded run may play without its engine.
  uint8_t engine_sound = 1;
  uint8_t was_driving = 0;
  float smoothed_load = 0.0f;
  float idle_time = 0.0f;
  float running_time = 0.0f;
  // The rumble's strengths this frame (0 when none played), for the log and
  // the tests.
  float last_rumble = 0.0f;

 private:
  Vector3 ChassisPosition() const;
  // The squared distance from the camera to the chassis; a large figure
  // without a camera, so that nothing sounds unheard.
  float CameraDistanceSquared() const;
  void StartLoop();
  // An effect moved to a world matrix; a null one is spawned there first
  // (held by a reference, endless emission), unless the level has no such
  // template. Dust and exhaust are spawned the first time they show.
  static CParticleEffect* PlaceEffect(CParticleEffect* effect, uint32_t template_hash, const Matrix44& at);

  CVehicle* vehicle_;
  CSoundSource* source_ = nullptr;
  CSoundHandle* loop_ = nullptr;
  CParticleEffect* exhaust_effect_[kExhausts] = {nullptr, nullptr};
  CParticleEffect* dust_effect_[kDustWheels] = {nullptr, nullptr, nullptr, nullptr};
  bool engine_logged_ = false;
  bool dust_logged_ = false;
};
