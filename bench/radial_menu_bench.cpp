// The radial menus' costs: reading the sample level's radial menu file, and
// one frame of an open four-direction menu (its update, which runs the enter
// callback and so every direction's setup, visible, text and default
// callbacks, and its draw into the HUD's widget ring).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "game_bench_paths.h"
#include "hud/hud_elements.h"
#include "input/radial_callbacks.h"
#include "input/radial_menu_controller.h"
#include "input/radial_menu_file.h"

namespace {

void BM_ReadSampleRadialFile(benchmark::State& state) {
  std::ifstream file(std::string(GAME_BENCH_SOURCE_DIR) + "/data/levels/outpost/loading/console_radials.ini",
                     std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (text.empty()) {
    state.SkipWithError("the sample radial menu file could not be read");
    return;
  }
  std::vector<RadialMenu> menus;
  std::vector<std::string> messages;
  for (auto _ : state) {
    menus.clear();
    messages.clear();
    benchmark::DoNotOptimize(ParseRadialMenus(text, kRadialMenuFileName, &menus, &messages));
  }
  state.counters["menus"] = static_cast<double>(menus.size());
}
BENCHMARK(BM_ReadSampleRadialFile)->Unit(benchmark::kMicrosecond);

void BM_UpdateAndDrawAnOpenFourDirectionMenu(benchmark::State& state) {
  CRadialCallbackRegistry& registry = CRadialCallbackRegistry::Get();
  registry.ClearMenus();
  RadialMenu menu;
  menu.name_hash = CrcStringConst("BenchFourDirections");
  menu.mode = RadialMenu::kModeToggle;
  for (int d = 0; d < kRadialDirections; ++d) {
    std::snprintf(menu.directions[d].label_key, kRadialTextChars, "faction.default.Team_%d.short", d + 1);
    menu.directions[d].actions[0] = RadialActionPair{CrcStringConst("SWITCH_TEAM"), CrcStringConst("US_A")};
  }
  registry.AddMenu(menu);
  CRadialMenuController& controller = CRadialMenuController::Get();
  controller.Init();
  OpenRadialMenu(menu.name_hash);
  static int renderer_stand = 0;
  const CRenderer* renderer = reinterpret_cast<const CRenderer*>(&renderer_stand);
  for (auto _ : state) {
    controller.Update(1.0f / 30.0f);
    controller.Draw(renderer);
    benchmark::DoNotOptimize(HUDRingCount(0));
    ResetHUDRings();
  }
  controller.Shutdown();
  registry.ClearMenus();
}
BENCHMARK(BM_UpdateAndDrawAnOpenFourDirectionMenu)->Unit(benchmark::kMicrosecond);

}  // namespace
