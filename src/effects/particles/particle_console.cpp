// Debug-console command of the particle effects.
//
//   Effects.Particles   lists the live effects (template, list, position,
//                       emitters, particles) and the two pools' use
#include "core/debug/console.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_pool.h"

namespace {

void ListParticleEffects(CConsole& console, uint32_t) {
  const CParticleEffectManager& manager = CParticleEffectManager::Get();
  struct Named {
    const char* name;
    const std::vector<CParticleEffect*>* list;
  };
  // Both lists go through one loop body, so a spawned and a replicated effect print the same
  // columns and differ only in the name.
  for (const Named& named :
       {Named{"spawned", &manager.Spawned()}, Named{"replicated", &manager.Replicated()}}) {
    for (const CParticleEffect* e : *named.list) {
      const Vector3 p = e->WorldPosition();
      // The emitter figure counts the effect's own emitters only, while the particle figure also
      // adds those of their child chains, so one emitter can show more particles than it holds
      // itself. A reference count above 1 prints "held": something besides a single holder still
      // refers to the effect.
      console.Print("%08X %s at (%.2f, %.2f, %.2f) emitters %zu particles %d%s", e->TemplateId(), named.name,
                    static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z),
                    e->Emitters().size(), e->CountParticles(), e->RefCount() > 1 ? " held" : "");
    }
  }
  const CParticlePool& effects = CParticlePool::Effects();
  const CParticlePool& replicated = CParticlePool::Replicated();
  // Placed effects appear only as a number here, since the loop above walks just the other two
  // lists.
  console.Print("%zu spawned (%zu placed), %zu replicated; pools %u/%u and %u/%u", manager.Spawned().size(),
                manager.Placed().size(), manager.Replicated().size(), effects.Used(), effects.Capacity(),
                replicated.Used(), replicated.Capacity());
}

// The bool exists so that its initialiser runs and registers the command during static
// initialisation; no other code calls for it.
const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Effects.Particles",
                            "lists the live particle effects and the particle pools' use", console,
                            &ListParticleEffects);
  return true;
}();

}  // namespace
