// Feeds arbitrary bytes to the reader of a level package's particle template
// section, then spawns and steps effects of the templates it accepted. Input:
// the section's image offset (u32), its record count (i32), the relocation
// table's image offset (u32) and its word count (i32), little-endian, then
// the image. What is read must hold no chain that closes a cycle, and every
// effect must step and go without touching memory it does not own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_template.h"
#include "foundation/level/package_image.h"

namespace {

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  if (size < 16) return 0;
  const uint32_t section = Le32(data);
  const auto count = static_cast<int32_t>(Le32(data + 4));
  const uint32_t table = Le32(data + 8);
  const auto words = static_cast<int32_t>(Le32(data + 12));
  std::vector<uint8_t> bytes(data + 16, data + size);
  PackageImage image;
  image.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
  std::string error;
  if (!image.LoadRelocations(table, words, &error)) return 0;
  CParticleEffectManager& manager = CParticleEffectManager::Get();
  manager.RegisterTemplates(image, section, count, "fuzz");
  // Registration keeps copies: the image may go.
  image.Detach();
  bytes.clear();
  const ParticleTemplateSet& set = manager.Templates();
  for (const ParticleTemplate& t : set.templates) {
    if (TemplateChainLength(&t) > static_cast<int32_t>(set.templates.size())) __builtin_trap();
    int32_t stages = 0;
    for (const ParticleStage* s = t.stages; s != nullptr; s = s->next)
      if (++stages > static_cast<int32_t>(set.stages.size())) __builtin_trap();
  }
  int spawned = 0;
  for (const ParticleTemplate& t : set.templates) {
    if (++spawned > 6) break;
    manager.SpawnEffectAt(t.id, Vector3{0.0f, 1.0f, 0.0f});
    manager.SpawnReplicatedEffect(t.id, Vector3{1.0f, 1.0f, 0.0f});
  }
  for (int i = 0; i < 20; ++i) manager.Update(0.05f);
  manager.SegmentBlocked(Vector3{-10.0f, 1.0f, 0.0f}, Vector3{10.0f, 1.0f, 0.0f});
  manager.Reset();
  manager.ClearLists();
  return 0;
}
