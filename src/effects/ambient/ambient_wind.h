#pragma once
// The level's ambient wind: a slowly turning, gusting wind built from the
// sky file's wind values at level start, which pushes particles and probes
// and drives the looping wind cue whose "wind_strength" follows it. Its
// creators also add the short-lived blast sources of explosions and the wake
// sources of air strikes. Every source lives on the particle manager's force
// list, which holds the first reference.
#include <array>
#include <cstdint>
#include <string>

#include "core/math/math_types.h"
#include "effects/ambient/wind_source.h"

class CBitStream;
class CParticleEffectManager;
class CSoundHandle;

inline constexpr uint32_t kTypeCAmbientWind = CrcStringConst("CAmbientWind");

// The sky file's wind values, in the order the level start hands them over.
struct LevelWindSettings {
  float direction = 0.0f;
  float change_speed = 0.1f;
  float min_speed = 0.0f;
  float max_speed = 2.0f;
  float gust_frequency = 15.0f;
  float gust_interval = 15.0f;
};

class CAmbientWind final : public CWindSource {
 public:
  static constexpr float kGustInterval = 15.0f;
  // The voice load from which the wind cue waits for a later update.
  static constexpr float kSoundVoiceLimit = 0.5f;

  // The level wind: stores the direction as the level wind direction and in
  // the building settings, and appends the wind to the force list. Values
  // that are not finite, or a minimum above the maximum, are refused with a
  // message naming the value and "level.sky"; the defaults stand in.
  static CAmbientWind* CreateLevelWind(CParticleEffectManager& manager, float direction, float changeSpeed,
                                       float minSpeed, float maxSpeed, float gustFrequency, float gustInterval);
  // A blast source at `centre` (radius and lifetime in seconds).
  static CBlastWind* AddBlastSource(CParticleEffectManager& manager, const Vector3& centre, float radius,
                                    float lifetime);
  // A wake source between `a` and `b`; a creator that keeps it adds its own
  // reference and releases it when done.
  static CWakeWind* AddWindSource(CParticleEffectManager& manager, const Vector3& a, const Vector3& b,
                                  float radius);
  // The settings CreateLevelWind would use: each refused value is named in
  // `refused` (empty when all stand).
  static LevelWindSettings CheckedSettings(const LevelWindSettings& wanted, std::string* refused);
  // The share of the maximum speed that "wind_strength" carries: S / Smax
  // within [0, 1], and 0 for a maximum of 0 or less.
  static float StrengthShare(float strength, float maxSpeed);

  // The direction of the level's wind in radians (level start; 0 after the
  // level teardown).
  static float level_direction;
  // Level teardown: the level wind direction goes back to 0.
  static void ClearLevelDirection();
  // Blast and wake sources made since the program started.
  static uint32_t blast_sources;
  static uint32_t wake_sources;

  CAmbientWind(float direction, float changeSpeed, float minSpeed, float maxSpeed, float gustFrequency,
               float gustInterval);
  ~CAmbientWind() override;

  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeCAmbientWind || CWindSource::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeCAmbientWind; }

  void Apply(CParticle& particle, float scale) const override;
  bool Update(float seconds) override;
  // Four debug lines: "[AmbientWind]", direction, strength and next gust.
  void DebugDraw(int argument) override;
  // The four lines, and the same as text, one a line.
  std::array<std::string, 4> DebugLines() const;
  std::string DebugText() const;
  // Level teardown: the wind cue stops and the handle goes.
  void StopSound();

  // The snapshot's share of the force list: the level wind's state (a bit,
  // then 15 floats) and the blast sources (a count in 8 bits, then 7 floats
  // each). The read refuses, with a message, a share that runs short, holds a
  // value that is not finite, or carries a level wind the level lacks; it
  // replaces the blast sources on the list.
  static void WriteSnapshot(CBitStream& stream, const CParticleEffectManager& manager);
  static bool ReadSnapshot(CBitStream& stream, CParticleEffectManager& manager);

  Vector3 wind{0.0f, 0.0f, 0.0f};
  float min_speed;
  float max_speed;
  float target_direction;
  float change_speed;
  float gust_frequency;
  float gust_interval;
  float time = 0.0f;
  float direction;
  float turn_rate;
  float strength = 0.0f;
  float strength_rate = 0.0f;
  float next_gust = 0.0f;
  bool sound_failed = false;
  CSoundHandle* sound = nullptr;

 private:
  void UpdateSound();
};
