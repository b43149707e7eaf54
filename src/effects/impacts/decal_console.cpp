// Debug-console command of the decals and impacts.
//
//   Effects.Decals   lists each decal ring's use (decals, indices,
//                    vertices against their capacities) and what the impact
//                    manager made so far
#include "core/debug/console.h"
#include "effects/impacts/decal_manager.h"
#include "effects/impacts/impact_manager.h"

namespace {

// Reads the counters the rings and the impact manager keep and changes nothing. A ring can be null
// because Init drops one whose arrays could not be had.
void ListDecals(CConsole& console, uint32_t) {
  const CDecalManager& decals = CDecalManager::Get();
  for (int32_t i = 0; i < CDecalManager::kBuffers; ++i) {
    const CDecalBuffer* ring = decals.Buffer(i);
    if (ring == nullptr) {
      console.Print("ring %d: none", i);
      continue;
    }
    // The live, index and vertex counts include decals that were removed or hidden but whose slots
    // have not been reused, so they show how full the ring is, not how much can be seen.
    console.Print("ring %d: %d/%d decals, %d/%d indices, %d/%d vertices, next id %d%s", i, ring->LiveDecals(),
                  ring->DecalCapacity(), ring->UsedIndices(), ring->IndexCapacity(), ring->UsedVertices(),
                  ring->VertexCapacity(), ring->NextId(), ring->OverFadeThreshold() ? ", fading" : "");
  }
  const CImpactManager& impacts = CImpactManager::Get();
  console.Print(
      "%u shots, %u tracers, %u whizzes, %u impacts, %u hit sounds, %u effects, %u blood hits; %d in the "
      "first effect list, %d in the second",
      impacts.shots, impacts.tracers, impacts.whizzes, impacts.impacts, impacts.hit_sounds,
      impacts.effects_spawned, impacts.directional_hits, impacts.first_effects.Count(),
      impacts.second_effects.Count());
}

// The command registers itself during static initialisation; the constant exists to have an
// initialiser that runs the lambda.
const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Effects.Decals", "lists the decal rings' use and the impacts made", console,
                            &ListDecals);
  return true;
}();

}  // namespace
