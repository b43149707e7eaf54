// The console command that shows what the UI manager keeps of the match it
// took part in: UI.Match logs the chosen match (its name and level) and the
// lobby snapshot (the session table taken at the match start: its players
// and level), which live through every screen and state change.
#include <iterator>
#include <string>

#include "core/debug/console.h"
#include "net/slot_table.h"
#include "ui/ui_manager.h"

namespace {

void ShowMatch(CConsole& console, uint32_t) {
  const CUIManager& ui = CUIManager::Get();
  std::string name;
  for (uint32_t i = 0; i < std::size(ui.chosen_match.name) && ui.chosen_match.name[i] != 0; ++i) {
    const char16_t c = ui.chosen_match.name[i];
    name.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  }
  uint8_t image[CUIManager::kLobbySnapshotBytes];
  ui.WriteLobbySnapshot(image);
  // The snapshot is read as any table image is: a damaged one counts as
  // empty.
  int players = 0;
  uint32_t level = 0;
  if (SlotTableImageFault(image, sizeof image) == nullptr) {
    const CNetSlotTable table(image);
    players = table.PlayerCount();
    level = table.level_id;
  }
  console.Print("UI.Match: chosen match \"%s\", level %08X; lobby snapshot: %d player(s), level %08X", name.c_str(),
                ui.chosen_match.LevelId(), players, level);
}

const bool g_match_console_registered = [] {
  CConsole::RegisterCommand("UI.Match", "logs the chosen match and the lobby snapshot", CConsole::Get(), &ShowMatch);
  return true;
}();

}  // namespace
