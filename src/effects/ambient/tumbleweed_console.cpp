// Debug-console command of the level's ambient effects.
//
//   Effects.Ambient   lists the tumbleweed emitters (live tumbleweeds, the
//                     most at once, whether the camera is near enough to
//                     spawn, the drift), their totals, and the level wind
#include <string>

#include "core/debug/console.h"
#include "effects/ambient/ambient_wind.h"
#include "effects/ambient/tumbleweed.h"
#include "effects/impacts/impact_manager.h"
#include "effects/particles/particle_effect_manager.h"

namespace {

// Walks the shared effect list and keeps the entries whose dynamic type is the tumbleweed emitter,
// so other environment effects are skipped and add nothing to the totals. It only reads emitter
// state. With no emitters the totals still print, as zeros.
void AmbientCommand(CConsole& console, uint32_t) {
  int emitters = 0, alive = 0;
  for (CEnvironmentEffect* effect : CImpactManager::Get().first_effects.Effects()) {
    const auto* emitter = dynamic_cast<CTumbleweedEmitter*>(effect);
    if (emitter == nullptr) continue;
    const Vector3& o = emitter->Origin();
    const bool near = emitter->CameraNear();
    const Vector3& drift = emitter->Drift();
    console.Print("tumbleweeds at (%.1f, %.1f, %.1f): %d of %d, %u spawned, %s, drift (%.2f, %.2f, %.2f)",
                  static_cast<double>(o.x), static_cast<double>(o.y), static_cast<double>(o.z), emitter->Count(),
                  emitter->MaxCount(), emitter->Spawned(), near ? "near" : "far", static_cast<double>(drift.x),
                  static_cast<double>(drift.y), static_cast<double>(drift.z));
    ++emitters;
    alive += emitter->Count();
  }
  console.Print("%d tumbleweed emitters, %d tumbleweeds", emitters, alive);
  // LevelWind can be null, hence the fallback line. The wind's own lines go through "%s" so that a
  // percent sign in them is not taken as a format directive.
  if (const CAmbientWind* wind = CParticleEffectManager::Get().LevelWind()) {
    for (const std::string& line : wind->DebugLines()) console.Print("%s", line.c_str());
  } else {
    console.Print("[AmbientWind] none");
  }
}

// The bool exists only so that its initialiser runs the registration during static initialisation,
// without a call from elsewhere. CConsole::Get() therefore has to work that early.
const bool g_ambient_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Effects.Ambient", "lists the level's ambient effects with their counts and the wind",
                            console, &AmbientCommand);
  return true;
}();

}  // namespace
