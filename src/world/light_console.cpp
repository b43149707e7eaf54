// The level's lights at the console: `Render.Lights` lists the live lights
// of the light list; `Render.Light X Y Z RADIUS SECONDS [RRGGBB]` adds a
// light at a world position (lasting SECONDS, or until the level ends for
// 0), lighting the placed objects around it.
#include <cmath>
#include <cstdint>
#include <string>

#include "core/debug/console.h"
#include "core/text/whole_number.h"
#include "render/level_render.h"

namespace {

// Limits the size of each coordinate and the radius; the seconds have their own limit.
constexpr float kMostConsoleValue = 1.0e6f;
constexpr float kMostConsoleSeconds = 3600.0f;

void PrintLights(CConsole& console, uint32_t) {
  const CLevelRender& level = CLevelRender::Get();
  const std::vector<DynamicLight*>& lights = level.DynamicLights();
  console.Print("Render.Lights: %zu live, %u added since the start", lights.size(), level.dynamic_lights_added);
  console.Print("  flags     holds  kind  radius    age/life        position                  colour");
  for (const DynamicLight* light : lights) {
    const float* p = light->record.position;
    const float* c = light->record.colour;
    // The hold bits are masked out of the printed flags because HoldCount has a column of its own.
    console.Print("  %08X  %5d  %4u  %8.3f  %6.2f/%-6.2f  (%7.2f %7.2f %7.2f)  (%.2f %.2f %.2f %.2f)%s",
                  light->flags & ~DynamicLight::kHoldMask, light->HoldCount(), light->kind,
                  static_cast<double>(light->Radius()), static_cast<double>(light->age),
                  static_cast<double>(light->lifetime), static_cast<double>(p[0]), static_cast<double>(p[1]),
                  static_cast<double>(p[2]), static_cast<double>(c[0]), static_cast<double>(c[1]),
                  static_cast<double>(c[2]), static_cast<double>(c[3]), light->owner != nullptr ? " owned" : "");
  }
}

// Both comparisons are false for a NaN, so a value that is not a number is refused along with
// infinities and anything past the limit.
bool InRange(float v, float most) { return v >= -most && v <= most; }

// Reads and checks all the arguments before it touches the level, so a bad command prints a
// message and adds nothing.
void AddConsoleLight(CConsole& console, uint32_t) {
  float at[3], radius = -1.0f, seconds = -1.0f;
  bool read = true;
  // The && chain stops at the first argument that is missing or out of range. The rest of `at` is
  // then unset, so nothing may use it before `read` is tested.
  for (int i = 0; i < 3; ++i) read = read && console.GetArgFloat(1 + i, at[i]) && InRange(at[i], kMostConsoleValue);
  read = read && console.GetArgFloat(4, radius) && radius > 0.0f && radius <= kMostConsoleValue;
  read = read && console.GetArgFloat(5, seconds) && seconds >= 0.0f && seconds <= kMostConsoleSeconds;
  if (!read) {
    console.Print("usage: Render.Light X Y Z RADIUS SECONDS [RRGGBB] (radius above 0, seconds 0 to 3600; 0 lasts "
                  "until the level ends)");
    return;
  }
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  std::string text;
  if (console.GetArgString(6, text)) {
    int64_t rgb = 0;
    // The length is tested as well because the range alone would let a shorter number through: FFF
    // would pass as 000FFF.
    if (text.size() != 6 || !ParseWholeIntIn(text, 0, 0xFFFFFF, rgb, 16)) {
      console.Print("Render.Light: the colour is six hexadecimal digits RRGGBB");
      return;
    }
    // The shifts are 16, 8 and 0 for red, green and blue, so FF8000 gives about 1.0, 0.5 and 0.0.
    // The fourth component stays 1.
    for (int i = 0; i < 3; ++i) colour[i] = static_cast<float>((rgb >> (16 - 8 * i)) & 0xFFu) / 255.0f;
  }
  CLevelRender& level = CLevelRender::Get();
  if (level.initialised == 0) {
    console.Print("Render.Light: the level render is not set up");
    return;
  }
  // Zero seconds selects the static light, whose arguments come in a different order.
  const DynamicLight* light = seconds > 0.0f ? level.AddLight(colour, nullptr, at, radius, seconds)
                                             : level.AddStaticLight(radius, at, colour);
  // The temporary string made for the seconds lives until the whole call ends, so its c_str()
  // stays valid while Print runs.
  console.Print("Render.Light: radius %.2f at (%.2f %.2f %.2f) for %s, flags %08X", static_cast<double>(radius),
                static_cast<double>(at[0]), static_cast<double>(at[1]), static_cast<double>(at[2]),
                seconds > 0.0f ? (std::to_string(seconds) + " s").c_str() : "the level", light->flags);
}

// The commands are registered as a side effect of initialising this constant; the value itself
// carries no information.
const bool g_light_console_registered = [] {
  CConsole::RegisterCommand("Render.Lights", "lists the level's live lights: flags, holds, kind, radius, age",
                            CConsole::Get(), &PrintLights);
  CConsole::RegisterCommand("Render.Light", "adds a light to the level: X Y Z RADIUS SECONDS [RRGGBB]",
                            CConsole::Get(), &AddConsoleLight);
  return true;
}();

}  // namespace
