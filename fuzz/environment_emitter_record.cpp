// Reads untrusted bytes as a level's environment-emitter record and hands it
// to the dispatch: a short record is refused, any type creates at most its
// effect (a flock keeps to its clamped maximum, and updates and draws with
// whatever counts, sizes and extents the record holds), and the impact manager's teardown leaves nothing of it behind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/debug/log.h"
#include "effects/ambient/bird_emitter.h"
#include "effects/ambient/distant_bird_flock.h"
#include "effects/ambient/environment_emitter_record.h"
#include "effects/ambient/insects.h"
#include "effects/effects_services.h"
#include "effects/impacts/impact_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  const auto length = static_cast<uint32_t>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
  EnvironmentEmitterRecord record;
  const bool parsed = ParseEnvironmentEmitterRecord(bytes.get(), length, record);
  if (parsed != (length >= EnvironmentEmitterRecord::kBytes)) __builtin_trap();
  if (record.text.size() > EnvironmentEmitterRecord::kTextBytes) __builtin_trap();
  CEffectsManager& effects = CEffectsManager::Get();
  effects.CreateEnvironmentEmitter(bytes.get(), length, "fuzz", 0);
  for (int frame = 0; frame < 4; ++frame) {
    CBirdEmitter::CollectScarers();
    CImpactManager::Get().UpdateEnvironment(0.033f);
    CImpactManager::Get().first_effects.DrawAll(nullptr);
    CImpactManager::Get().second_effects.DrawAll(nullptr);
    CGnat::SpawnOne(kMaxInsects);
    CFly::SpawnOne(kMaxInsects);
    CGnat::UpdateSources(0.033f);
    CFly::UpdateSources(0.033f);
  }
  if (CGnat::Kind().live.Count() > kMaxInsects || CFly::Kind().live.Count() > kMaxInsects) __builtin_trap();
  // A flock keeps to its clamped maximum.
  for (CEnvironmentEffect* effect : CImpactManager::Get().first_effects.Effects())
    if (auto* flock = dynamic_cast<CDistantBirdFlock*>(effect))
      if (flock->Count() > CDistantBirdFlock::kMaxBirds) __builtin_trap();
  CImpactManager::Get().Teardown();
  effects.FreeAll();
  if (!CBirdEmitter::SharedIsEmpty() || !CGnat::Kind().cooling.IsEmpty() || !CFly::Kind().ready.IsEmpty())
    __builtin_trap();
  return 0;
}
