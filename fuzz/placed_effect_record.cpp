// Feeds arbitrary bytes as a "PRTC" chunk of the level object file: a record
// shorter than 88 bytes is refused; any other is spawned, configured from its
// fields and pre-run for ten seconds, whatever its matrix, mode and strengths
// hold. The templates are the fuzz set
// (particle_fuzz_templates.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/debug/log.h"
#include "effects/particles/particle_effect_manager.h"
#include "particle_fuzz_templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  RegisterParticleFuzzTemplates();
  CParticleEffectManager& manager = CParticleEffectManager::Get();
  manager.CreateLevelEffect(data, static_cast<uint32_t>(size));
  if (size < 88 && !manager.Placed().empty()) __builtin_trap();
  for (int i = 0; i < 10; ++i) manager.Update(0.033f);
  manager.Reset();
  manager.ClearLists();
  return 0;
}
