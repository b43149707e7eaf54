// Debug-console command of the wind.
//
//   Effects.Wind [X Y Z]  prints the level wind's debug lines ("[AmbientWind]",
//                         direction, strength, next gust), the wind sources by
//                         kind, and the wind that all sources give at the
//                         point (the origin when none is given)
#include <cmath>
#include <string>

#include "core/debug/console.h"
#include "effects/ambient/ambient_wind.h"
#include "effects/ambient/wind_source.h"
#include "effects/particles/particle_effect_manager.h"

namespace {

void PrintWind(CConsole& console, uint32_t) {
  Vector3 at{0.0f, 0.0f, 0.0f};
  if (console.GetArgCount() >= 4 &&
      !(console.GetArgFloat(1, at.x) && console.GetArgFloat(2, at.y) && console.GetArgFloat(3, at.z) &&
        std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z))) {
    console.Print("usage: Effects.Wind [X Y Z]");
    return;
  }
  const CParticleEffectManager& manager = CParticleEffectManager::Get();
  if (const CAmbientWind* wind = manager.LevelWind()) {
    for (const std::string& line : wind->DebugLines()) console.Print("%s", line.c_str());
  } else {
    console.Print("[AmbientWind] none");
  }
  int blasts = 0, wakes = 0;
  for (const CWindSource* source : manager.Forces()) {
    blasts += source->KindMask() == wind_kind::kBlast ? 1 : 0;
    wakes += source->KindMask() == wind_kind::kWake ? 1 : 0;
  }
  const Vector3 w = manager.GetWindAt(at);
  console.Print("%zu wind sources (%d blast, %d wake); wind at (%.2f, %.2f, %.2f): (%.3f, %.3f, %.3f)",
                manager.Forces().size(), blasts, wakes, static_cast<double>(at.x), static_cast<double>(at.y),
                static_cast<double>(at.z), static_cast<double>(w.x), static_cast<double>(w.y),
                static_cast<double>(w.z));
}

const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Effects.Wind", "prints the level wind, the wind sources and the wind at a point",
                            console, &PrintWind);
  return true;
}();

}  // namespace
