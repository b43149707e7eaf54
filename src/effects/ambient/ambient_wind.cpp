/*
 * Simulates the level's wind and puts it, along with blast and wake sources, on the particle
 * manager's force list. CreateLevelWind checks the settings before it builds the wind; from then
 * on Update moves direction and strength by random steps and turns them into the vector that Apply
 * adds to a particle's drift. The same strength drives the looping cue through UpdateSound. The
 * snapshot pair saves and restores this state and the blasts, and both sides must keep the same
 * field order. The random draws come from the shared play generator, so adding, dropping or
 * reordering one shifts the values that later draws from it get.
 */
#include "effects/ambient/ambient_wind.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_pool.h"
#include "render/debug/debug_overlay.h"
#include "world/world_services.h"

namespace {
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kMaxTurnRate = 0.25f;
constexpr float kMaxStrengthRate = 0.1f;
constexpr const char* kWindCue = "Ambient::amb_wind_2d";
constexpr const char* kStrengthVariable = "wind_strength";
constexpr const char* kSkyFile = "level.sky";
// Colours as their bytes lie in memory: 255, 255, 255, 225 and 0, 255, 255,
// 225.
constexpr uint32_t kTitleColour = 0xE1FFFFFFu;
constexpr uint32_t kLineColour = 0xE1FFFF00u;

CRandom& WindRandom() { return CGameRandom::Get().Generator(CGameRandom::kPlay); }
float DrawU() { return WindRandom().NextFloat(); }
// Spreads a draw from 0..1 over -1..1, so 0.25 becomes -0.5.
float DrawV() { return 2.0f * DrawU() - 1.0f; }
}  // namespace

float CAmbientWind::level_direction = 0.0f;
uint32_t CAmbientWind::blast_sources = 0;
uint32_t CAmbientWind::wake_sources = 0;

void CAmbientWind::ClearLevelDirection() { level_direction = 0.0f; }

// The tests are written as negations so that a value that is not a number also ends as 0. A
// strength of 1.5 against a maximum of 2 gives 0.75.
float CAmbientWind::StrengthShare(float s, float maxSpeed) {
  if (!(maxSpeed > 0.0f)) return 0.0f;
  const float share = s / maxSpeed;
  if (!(share > 0.0f)) return 0.0f;
  return share < 1.0f ? share : 1.0f;
}

// Each value that is not finite falls back by itself, and the minimum is compared with the maximum
// only afterwards, on the repaired values. With a minimum of 3 and an infinite maximum, the
// maximum first becomes 2; then 3 is above 2, so the pair goes back to 0 and 2 and both refusals
// are named.
LevelWindSettings CAmbientWind::CheckedSettings(const LevelWindSettings& wanted, std::string* refused) {
  const LevelWindSettings defaults;
  LevelWindSettings out = wanted;
  std::string names;
  const auto check = [&names](float& value, float fallback, const char* name) {
    if (std::isfinite(value)) return;
    if (!names.empty()) names += ", ";
    names += name;
    value = fallback;
  };
  check(out.direction, defaults.direction, "WindDirection");
  check(out.change_speed, defaults.change_speed, "WindDirectionChangeSpeed");
  check(out.min_speed, defaults.min_speed, "WindMinSpeed");
  check(out.max_speed, defaults.max_speed, "WindMaxSpeed");
  check(out.gust_frequency, defaults.gust_frequency, "WindGustFrequency");
  check(out.gust_interval, defaults.gust_interval, "gust interval");
  if (out.min_speed > out.max_speed) {
    if (!names.empty()) names += ", ";
    names += "WindMinSpeed above WindMaxSpeed";
    out.min_speed = defaults.min_speed;
    out.max_speed = defaults.max_speed;
  }
  if (refused != nullptr) *refused = names;
  return out;
}

CAmbientWind* CAmbientWind::CreateLevelWind(CParticleEffectManager& manager, float direction, float changeSpeed,
                                            float minSpeed, float maxSpeed, float gustFrequency,
                                            float gustInterval) {
  std::string refused;
  const LevelWindSettings s = CheckedSettings(
      LevelWindSettings{direction, changeSpeed, minSpeed, maxSpeed, gustFrequency, gustInterval}, &refused);
  if (!refused.empty())
    LOG_ERROR("effects", "\"%s\": wind setting refused (%s); the default stands in", kSkyFile, refused.c_str());
  // Only the checked direction is stored, so the building settings, level_direction and the new
  // wind all start from the same value.
  CBuilding::GetInstanceList().wind_direction = s.direction;
  level_direction = s.direction;
  auto* wind =
      new CAmbientWind(s.direction, s.change_speed, s.min_speed, s.max_speed, s.gust_frequency, s.gust_interval);
  manager.AddForce(wind);
  LOG_DEBUG("effects", "level wind: direction %.2f, change %.2f, speed %.2f..%.2f, gusts %.2f every %.1f s",
            s.direction, s.change_speed, s.min_speed, s.max_speed, s.gust_frequency, s.gust_interval);
  return wind;
}

// ReadSnapshot also builds its blasts through here, so blast_sources counts restored blasts as
// well as new ones.
CBlastWind* CAmbientWind::AddBlastSource(CParticleEffectManager& manager, const Vector3& centre, float radius,
                                         float lifetime) {
  auto* blast = new CBlastWind(centre, radius, lifetime);
  manager.AddForce(blast);
  ++blast_sources;
  LOG_DEBUG("effects", "blast wind at (%.2f, %.2f, %.2f), radius %.1f for %.2f s", static_cast<double>(centre.x),
            static_cast<double>(centre.y), static_cast<double>(centre.z), static_cast<double>(radius),
            static_cast<double>(lifetime));
  return blast;
}

CWakeWind* CAmbientWind::AddWindSource(CParticleEffectManager& manager, const Vector3& a, const Vector3& b,
                                       float radius) {
  auto* wake = new CWakeWind(a, b, radius);
  manager.AddForce(wake);
  ++wake_sources;
  return wake;
}

CAmbientWind::CAmbientWind(float dir, float changeSpeed, float minSpeed, float maxSpeed, float gustFrequency,
                           float gustInterval)
    : CWindSource(wind_kind::kAmbient),
      min_speed(minSpeed),
      max_speed(maxSpeed),
      target_direction(dir),
      change_speed(changeSpeed),
      gust_frequency(gustFrequency),
      gust_interval(gustInterval),
      direction(dir),
      turn_rate(changeSpeed) {
  // Starts anywhere between the two speeds: with 0 and 2, a draw of 0.25 gives 0.5. The wind
  // vector itself stays zero until the first Update.
  strength = min_speed + DrawU() * (max_speed - min_speed);
  strength_rate = DrawU() * gust_frequency;
  // The first wait varies by up to a tenth either way: an interval of 15 gives 13.5 to 16.5
  // seconds.
  next_gust = gust_interval * (1.0f + 0.1f * DrawV());
  // Must come after strength is drawn, because the cue is given that strength as soon as it
  // starts.
  UpdateSound();
}

CAmbientWind::~CAmbientWind() { StopSound(); }

// May be called repeatedly: the handle is cleared, so the destructor's call does nothing after a
// teardown has already stopped the cue. It leaves sound_failed alone, so a later Update would try
// to start the cue again.
void CAmbientWind::StopSound() {
  if (sound == nullptr) return;
  sound->Stop(true);
  sound->Release();
  sound = nullptr;
}

void CAmbientWind::Apply(CParticle& particle, float scale) const {
  particle.drift = vec3::Add(particle.drift, vec3::Scale(wind, scale));
}

bool CAmbientWind::Update(float dt) {
  // 1. A gust: four fresh draws.
  next_gust -= dt;
  // The wait is added to the overrun rather than replacing it, so a late frame does not push later
  // gusts back. One call starts at most one gust, however long dt is.
  if (next_gust < 0.0f) {
    next_gust += gust_interval * (1.0f + 0.1f * DrawV());
    turn_rate += DrawV();
    strength_rate += DrawV();
    // The kick is at most a fifth of the maximum speed, so up to 0.4 either way for a maximum of
    // 2; the limits in step 6 still apply to it.
    strength += DrawV() * max_speed * 0.2f;
  }
  // 2. Steering to the target (the long way round past half a turn).
  const float r = std::fmod(target_direction - direction, kTwoPi);
  const float d = r < kPi ? r : kTwoPi - r;
  turn_rate += d * dt * 0.25f;
  // 3. Wander.
  turn_rate += (5.0f * DrawV() + std::cos(time)) * change_speed * dt;
  // Holds gust kicks, steering and wander together to a quarter radian a second, so a full turn
  // takes at least about 25 seconds.
  turn_rate = std::clamp(turn_rate, -kMaxTurnRate, kMaxTurnRate);
  // 4. Strength rate.
  strength_rate += DrawV() * gust_frequency * dt - gust_frequency * strength * dt * 0.1f;
  // With a gust_frequency of 15 and a dt of 0.02 the random term alone can reach 0.3, so this
  // limit often decides the rate. Strength then moves by no more than 0.1 a second outside gusts.
  strength_rate = std::clamp(strength_rate, -kMaxStrengthRate, kMaxStrengthRate);
  // 5.
  direction = std::fmod(direction + turn_rate * dt, kTwoPi);
  // 6.
  strength += strength_rate * dt;
  if (strength <= min_speed) {
    strength = min_speed;
  } else if (strength >= max_speed) {
    strength = max_speed;
  }
  // 7. Soft edges.
  const float band = (max_speed - min_speed) * 0.2f;
  // The band is a fifth of the speed range: for 0 to 2 it is 0.4, so the rate is adjusted below
  // 0.4 and above 1.6. When both speeds are equal the band is 0, but strength then equals both
  // limits, neither test holds and nothing is divided by zero.
  if (strength < min_speed + band) {
    strength_rate += (strength - min_speed) / band * dt;
  } else if (strength > max_speed - band) {
    strength_rate -= (max_speed - strength) / band * dt;
  }
  // 8.
  const float push = 0.1f * strength;
  // The wind is level, with direction 0 along +x and a quarter turn along +z. A strength of 2 at
  // direction 0 gives (0.2, 0, 0).
  wind = Vector3{std::cos(direction) * push, 0.0f, std::sin(direction) * push};
  // 9.-10.
  time += dt;
  UpdateSound();
  return true;
}

// Starts the cue when there is no handle yet, then sends it the current strength share. Once
// sound_failed is set, every later call returns at once.
void CAmbientWind::UpdateSound() {
  if (sound_failed) return;
  CSoundSystem* system = CSoundSystem::Get();
  if (sound == nullptr) {
    // A high voice load only postpones the start: sound_failed stays clear, so the next Update
    // tries again. A cue that is already playing is not subject to this test.
    if (system != nullptr && system->GetEngineVoiceFigure() >= kSoundVoiceLimit) return;
    if (system != nullptr) sound = PlaySoundCueTracked(system, CrcString(0, kWindCue), system->Default2DSource());
    // Reached both when there is no sound system and when the cue did not start; either one ends
    // the attempts for this wind.
    if (sound == nullptr) {
      sound_failed = true;
      LOG_DEBUG("effects", "wind cue \"%s\" did not start; the wind stays silent this level", kWindCue);
      return;
    }
    LOG_DEBUG("effects", "wind cue \"%s\" playing", kWindCue);
  }
  if (sound->Cue() != nullptr) sound->SetVariable(kStrengthVariable, StrengthShare(strength, max_speed));
}

std::array<std::string, 4> CAmbientWind::DebugLines() const {
  char line[3][64];
  std::snprintf(line[0], sizeof line[0], "Direction: %d(%d)", static_cast<int>(direction * kRadiansToDegrees),
                static_cast<int>(target_direction * kRadiansToDegrees));
  std::snprintf(line[1], sizeof line[1], "Strength: %1.2f", static_cast<double>(StrengthShare(strength, max_speed)));
  std::snprintf(line[2], sizeof line[2], "Next Gust: %.1fs", static_cast<double>(next_gust));
  return {"[AmbientWind]", line[0], line[1], line[2]};
}

std::string CAmbientWind::DebugText() const {
  std::string text;
  for (const std::string& line : DebugLines()) text += line + "\n";
  return text;
}

void CAmbientWind::DebugDraw(int) {
  const std::array<std::string, 4> lines = DebugLines();
  for (size_t i = 0; i < lines.size(); ++i) DebugPrintLine(i == 0 ? kTitleColour : kLineColour, "%s", lines[i].c_str());
}

// --- Snapshot ---------------------------------------------------------------

namespace {
// The largest count that fits the 8 bits WriteSnapshot gives it.
constexpr uint32_t kMaxSnapshotBlasts = 255;
// Both float counts size the arrays on the writing and reading sides and the length checks, so a
// new field needs all of them changed together.
constexpr uint32_t kWindFloats = 15;
constexpr uint32_t kBlastFloats = 7;

bool StreamHolds(const CBitStream& stream, uint32_t bits) {
  // The position is compared with the size first, so the subtraction cannot go below zero and wrap
  // to a huge remainder.
  return stream.GetPosition() <= stream.GetSize() && stream.GetSize() - stream.GetPosition() >= bits;
}

// Reads `count` floats; false when one is not finite.
bool ReadFinite(CBitStream& stream, float* out, uint32_t count) {
  // Reading goes on after a bad value, so the stream always moves past all `count` floats.
  bool finite = true;
  for (uint32_t i = 0; i < count; ++i) {
    out[i] = stream.ReadFloat();
    finite = finite && std::isfinite(out[i]);
  }
  return finite;
}
}  // namespace

void CAmbientWind::WriteSnapshot(CBitStream& stream, const CParticleEffectManager& manager) {
  const CAmbientWind* level = manager.LevelWind();
  stream.WriteBool(level != nullptr);
  if (level != nullptr) {
    const float values[kWindFloats] = {level->wind.x,         level->wind.y,      level->wind.z,
                                       level->min_speed,      level->max_speed,   level->target_direction,
                                       level->change_speed,   level->gust_frequency, level->gust_interval,
                                       level->time,           level->direction,   level->turn_rate,
                                       level->strength,       level->strength_rate, level->next_gust};
    for (float v : values) stream.WriteFloat(v);
  }
  uint32_t blasts = 0;
  // The blasts are counted ahead of the writing because the reader needs the number first. Of 300
  // blasts, the first 255 in list order are written.
  for (const CWindSource* source : manager.Forces()) blasts += source->KindMask() == wind_kind::kBlast ? 1 : 0;
  blasts = blasts < kMaxSnapshotBlasts ? blasts : kMaxSnapshotBlasts;
  stream.WriteBits(blasts, 8);
  uint32_t written = 0;
  for (const CWindSource* source : manager.Forces()) {
    if (source->KindMask() != wind_kind::kBlast || written == blasts) continue;
    // The cast relies on the kind test above, which lets only blast sources through.
    const auto* b = static_cast<const CBlastWind*>(source);
    const float values[kBlastFloats] = {b->centre.x, b->centre.y, b->centre.z, b->start_radius,
                                        b->radius,   b->lifetime, b->age};
    for (float v : values) stream.WriteFloat(v);
    ++written;
  }
}

bool CAmbientWind::ReadSnapshot(CBitStream& stream, CParticleEffectManager& manager) {
  if (!StreamHolds(stream, 1)) {
    LOG_ERROR("effects", "snapshot: the wind's share is missing");
    return false;
  }
  // A clear bit is followed directly by the blast count, and the level's own wind is left as it
  // is.
  if (stream.ReadBool()) {
    float v[kWindFloats];
    if (!StreamHolds(stream, 32 * kWindFloats)) {
      LOG_ERROR("effects", "snapshot: the level wind's state is cut short");
      return false;
    }
    if (!ReadFinite(stream, v, kWindFloats)) {
      LOG_ERROR("effects", "snapshot: the level wind's state holds a value that is not finite");
      return false;
    }
    CAmbientWind* level = manager.LevelWind();
    if (level == nullptr) {
      LOG_ERROR("effects", "snapshot: a level wind for a level that has none");
      return false;
    }
    // Indices follow the order of the values array in WriteSnapshot. The sound handle is not part
    // of the state; the cue picks up the restored strength at the next Update.
    level->wind = Vector3{v[0], v[1], v[2]};
    level->min_speed = v[3];
    level->max_speed = v[4];
    level->target_direction = v[5];
    level->change_speed = v[6];
    level->gust_frequency = v[7];
    level->gust_interval = v[8];
    level->time = v[9];
    level->direction = v[10];
    level->turn_rate = v[11];
    level->strength = v[12];
    level->strength_rate = v[13];
    level->next_gust = v[14];
  }
  if (!StreamHolds(stream, 8)) {
    LOG_ERROR("effects", "snapshot: the blast winds' count is missing");
    return false;
  }
  const uint32_t blasts = stream.ReadBits(8);
  if (!StreamHolds(stream, 32 * kBlastFloats * blasts)) {
    LOG_ERROR("effects", "snapshot: %u blast winds cut short", blasts);
    return false;
  }
  // Comes after the length check, so a share that is cut short leaves the current blasts in place,
  // and before the loop, which appends to the same list.
  manager.ReleaseForcesOfKind(wind_kind::kBlast);
  for (uint32_t i = 0; i < blasts; ++i) {
    float v[kBlastFloats];
    if (!ReadFinite(stream, v, kBlastFloats)) {
      LOG_ERROR("effects", "snapshot: blast wind %u of %u holds a value that is not finite", i + 1, blasts);
      return false;
    }
    // The constructor takes the starting radius and the lifetime; the current radius and the age
    // are set afterwards so that the blast resumes partway through.
    CBlastWind* blast = AddBlastSource(manager, Vector3{v[0], v[1], v[2]}, v[3], v[5]);
    blast->radius = v[4];
    // The square is not in the stream, so it has to be rebuilt from the restored radius: 3 gives
    // 9.
    blast->radius_squared = v[4] * v[4];
    blast->age = v[6];
  }
  return true;
}
