// Feeds arbitrary bytes to the particle effects' snapshot read (pass 5) on a
// level with the fuzz set of templates (particle_fuzz_templates.h): an unknown
// template, an emitter count unlike its chain, particles beyond the
// replicated pool or a stream cut short refuse the read; so do a level wind
// or blast wind with a value that is not finite. Whatever was read steps on
// and goes cleanly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "effects/ambient/ambient_wind.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_pool.h"
#include "particle_fuzz_templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  RegisterParticleFuzzTemplates();
  CParticleEffectManager& manager = CParticleEffectManager::Get();
  CAmbientWind::CreateLevelWind(manager, 1.0f, 0.1f, 0.5f, 4.0f, 15.0f, CAmbientWind::kGustInterval);
  std::vector<uint8_t> bytes(data, data + size);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  manager.Serialize(stream, 5);
  if (manager.Replicated().size() > CParticleEffectManager::kMaxReplicated) __builtin_trap();
  if (CParticlePool::Replicated().Used() > CParticlePool::kReplicatedCapacity) __builtin_trap();
  for (int i = 0; i < 10; ++i) manager.Update(0.033f);
  manager.SegmentBlocked(Vector3{-10.0f, 1.0f, 0.0f}, Vector3{10.0f, 1.0f, 0.0f});
  manager.GetWindAt(Vector3{0.0f, 1.0f, -10.0f});
  manager.Reset();
  manager.ClearLists();
  return 0;
}
