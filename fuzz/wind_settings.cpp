// Feeds arbitrary wind settings to the level wind: six floats (direction,
// change speed, minimum and maximum speed, gust frequency and interval), then
// a blast wind (centre, radius, lifetime), then as many probe points as the
// rest holds. Settings that are not finite, or a minimum above the maximum,
// are refused and the defaults stand in; the wind then steps on, the probes
// are asked, and everything goes cleanly.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/debug/log.h"
#include "effects/ambient/ambient_wind.h"
#include "effects/particles/particle_effect_manager.h"
#include "fuzz_support.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CParticleEffectManager& manager = CParticleEffectManager::Get();
  manager.ReleaseForces();
  float v[11];
  for (size_t i = 0; i < 11; ++i) v[i] = FuzzFloatAt(data, size, i);
  CAmbientWind* wind = CAmbientWind::CreateLevelWind(manager, v[0], v[1], v[2], v[3], v[4], v[5]);
  // What stands after the check is finite, the minimum not above the
  // maximum.
  for (const float kept : {wind->target_direction, wind->change_speed, wind->min_speed, wind->max_speed,
                     wind->gust_frequency, wind->gust_interval})
    if (!std::isfinite(kept)) __builtin_trap();
  if (wind->min_speed > wind->max_speed) __builtin_trap();
  CAmbientWind::AddBlastSource(manager, Vector3{v[6], v[7], v[8]}, v[9], v[10]);
  for (int i = 0; i < 8; ++i) manager.Update(0.033f);
  for (size_t at = 11; (at + 3) * 4 <= size && at < 64; at += 3)
    manager.GetWindAt(Vector3{FuzzFloatAt(data, size, at), FuzzFloatAt(data, size, at + 1), FuzzFloatAt(data, size, at + 2)});
  manager.ReleaseForces();
  CAmbientWind::ClearLevelDirection();
  return 0;
}
