// The in-game debug list: "HUD.DebugList [PAGE]" fills an overlay list
// window 100 high with the level's cores, sorted by name, and logs the page
// of rows it shows (as many as the console font's lines fit, five for a
// 16-pixel font), paged as the list's page-down key pages it.
#include <algorithm>
#include <memory>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "hud/overlay_window.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

void DebugListCommand(CConsole& console, uint32_t) {
  int page = 0;
  if (console.GetArgCount() > 1 && (!console.GetArgInt(1, page) || page < 0)) {
    console.Print("usage: HUD.DebugList [PAGE]");
    return;
  }
  COverlayListWindow list;
  list.height = 100.0f;
  for (const CCore* core : CSpawnManager::Get().cores) list.AddObjectEntry(core);
  list.Update(0.0f);
  for (int i = 0; i < page; ++i) list.HandleInput(0, 0x22);
  const int32_t first = list.FirstShown();
  const int32_t rows = list.VisibleRows();
  LOG_INFO(logcat::kHUD, "HUD.DebugList: %d objects, rows %d to %d of %d shown, selected %d", list.GetCount(),
           list.GetCount() == 0 ? 0 : first, std::min(first + rows, list.GetCount()) - 1, rows,
           list.GetSelectedIndex());
  for (int32_t i = first; i < first + rows && i < list.GetCount(); ++i) {
    const COverlayListEntry* entry = list.GetEntry(i);
    LOG_INFO(logcat::kHUD, "HUD.DebugList: %c %s (colour %08X)", i == list.GetSelectedIndex() ? '>' : ' ',
             entry->Text(), entry->first_colour);
  }
}

const bool g_debug_list_command_registered = [] {
  CConsole::RegisterCommand("HUD.DebugList", "lists the level's objects in an overlay list: HUD.DebugList [PAGE]",
                            CConsole::Get(), &DebugListCommand);
  return true;
}();

}  // namespace
