// Spawns explosions from arbitrary arguments and plays them out: each
// 40-byte record gives a kind (any 32-bit value), a part mask, a position, a
// direction, the two name overrides and a frame step; every value may be
// out of range or not finite. The explosions then run through the first
// effect list's updates until they end (at most 64 updates), and the
// level's effects, lights and explosion records are released.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "effects/effects_services.h"
#include "effects/impacts/impact_manager.h"
#include "effects/particles/particle_effect_manager.h"
#include "fuzz_support.h"
#include "render/level_render.h"
#include "script/recent_explosions.h"

namespace {

uint32_t WordAt(const uint8_t* data, size_t size, size_t index) {
  const float f = FuzzFloatAt(data, size, index);
  uint32_t word = 0;
  std::memcpy(&word, &f, 4);
  return word;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kRecordWords = 10;
  constexpr size_t kMaxRecords = 8;
  CEffectsManager& effects = CEffectsManager::Get();
  CImpactManager& impacts = CImpactManager::Get();
  const size_t records = std::min(size / (kRecordWords * 4), kMaxRecords);
  float step = 0.033f;
  for (size_t r = 0; r < records; ++r) {
    const size_t w = r * kRecordWords;
    const auto kind = static_cast<int32_t>(WordAt(data, size, w));
    const uint32_t mask = WordAt(data, size, w + 1);
    const Vector3 at{FuzzFloatAt(data, size, w + 2), FuzzFloatAt(data, size, w + 3), FuzzFloatAt(data, size, w + 4)};
    const float dx = FuzzFloatAt(data, size, w + 5), dy = FuzzFloatAt(data, size, w + 6),
                dz = FuzzFloatAt(data, size, w + 7);
    const uint32_t names = WordAt(data, size, w + 8);
    // The low half picks an override from a few names, none most often.
    const uint32_t effect_override = (names & 3u) == 1u ? CrcString(0, "m67_explosion") : 0u;
    const uint32_t sound_override = (names & 12u) == 4u ? (names >> 16) : 0u;
    effects.SpawnExplosion(mask, at, kind, nullptr, dx, dy, dz, effect_override, sound_override);
    const float s = FuzzFloatAt(data, size, w + 9);
    // The game step is always a small positive time.
    if (std::isfinite(s) && s > 0.0f && s <= 0.1f) step = s;
  }
  for (int i = 0; i < 64 && impacts.first_effects.Count() > 0; ++i) impacts.first_effects.UpdateAll(step);
  impacts.Teardown();
  CParticleEffectManager::Get().Reset();
  CLevelRender::Get().ClearLights();
  ClearRecentExplosions();
  return 0;
}
