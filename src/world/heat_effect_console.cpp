// Console command of the heat shimmer:
//
//   Render.Heat [on|off]   switches the level's shimmer as the sky file's
//                          "HeatShimmer" does (off lets its materials go) and
//                          prints its state: the band's rows, the strength,
//                          the scroll and the passes drawn
#include <cstring>

#include "core/debug/console.h"
#include "effects/sky/sky.h"
#include "world/heat_effect.h"

namespace {

void HeatCommand(CConsole& console, uint32_t) {
  const char* word = console.GetArg(1);
  uint8_t& shimmer = CSky::Get().settings.heat_shimmer;
  DeviceHeatEffect& heat = DeviceHeatEffect::Get();
  if (word != nullptr) {
    const bool on = std::strcmp(word, "on") == 0;
    if (!on && std::strcmp(word, "off") != 0) {
      console.Print("usage: Render.Heat [on|off]");
      return;
    }
    shimmer = on ? 1 : 0;
    if (!on) heat.Release();
  }
  console.Print("Render.Heat: %s, rows %.3f %.3f %.3f %.3f%s, distortion %.2f, phase %.3f, %u pattern and %u screen "
                "passes",
                shimmer != 0 ? "on" : "off", static_cast<double>(heat.band.r3), static_cast<double>(heat.band.r2),
                static_cast<double>(heat.band.r1), static_cast<double>(heat.band.r0),
                heat.band.drawable ? "" : " (not drawn)", static_cast<double>(heat.distortion),
                static_cast<double>(heat.phase), heat.pattern_passes, heat.screen_passes);
}

const bool g_heat_console_registered = [] {
  CConsole::RegisterCommand("Render.Heat", "switches the heat shimmer and prints its state: [on|off]",
                            CConsole::Get(), &HeatCommand);
  return true;
}();

}  // namespace
