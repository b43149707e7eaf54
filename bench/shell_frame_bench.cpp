// One front-end frame of the menu layer on the main menu: the flow object
// with its handler, the page update with its navigation, the beeps and the
// legend bar's placement and update.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "audio/sound_system.h"
#include "content/menu_layout_source.h"
#include "input/input_map_table.h"
#include "shell/menu_flow.h"
#include "ui/button_latches.h"
#include "ui/menu_layout.h"
#include "ui/menu_pages.h"
#include "ui/ui_manager.h"

namespace {

void BM_ShellMenuFrame(benchmark::State& state) {
  CSoundSystem::Create();
  CMenuSounds* menu = CMenuSounds::StartMenus();
  std::vector<uint8_t> layout;
  std::string error;
  std::string source = "page id=MainMenuUI\n";
  for (int i = 0; i < 7; ++i)
    source += "  button x=320 y=" + std::to_string(140 + 36 * i) + " width=200 height=30\n  end\n";
  source += "end\n";
  if (!CompileMenuLayoutSource(source, "bench.txt", &layout, &error) ||
      !ReadMenuLayoutBytes(layout.data(), layout.size(), CMenuPages::Get(), "menu.ui")) {
    state.SkipWithError(error.c_str());
    return;
  }
  CMenuPages::Get()->ShowPage(0);
  menu->page_entered = 1;
  menu->active = 1;
  CUIManager::Get().current_screen = 19;
  CButtonLatches* latches = CButtonLatches::Get();
  uint32_t frame = 0;
  for (auto _ : state) {
    // A move of the focus every other frame, so the beeps and the
    // navigation take part.
    if (++frame % 2 == 0) latches->RecordPress(frame % 4 == 0 ? kMenuDown : kMenuUp);
    CMenuSounds::UpdateMenus(33);
  }
  CUIManager::Get().current_screen = 0;
  CMenuSounds::ShutdownMenus();
}
BENCHMARK(BM_ShellMenuFrame);

}  // namespace
