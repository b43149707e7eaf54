// Debug console commands that raise the requests of the in-level overlays:
// the HUD's report request, its maps and their spawn points, a hint, and
// the video option that shows the speech subtitles.
#include <string>

#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "hud/hud_map.h"
#include "rules/unit_reporting.h"
#include "script/active_popup.h"
#include "shell/shell_services.h"

namespace {

uint32_t HashOfArg(CConsole& console, int index) {
  std::string word;
  return console.GetArgString(index, word) ? CrcString(0, word.c_str()) : 0;
}

void Report(CConsole& console, uint32_t) {
  UnitReportingState* state = GetUnitReportingState();
  if (state == nullptr) {
    console.Print("HUD.Report: no reporting state");
    return;
  }
  state->bytes[UnitReportingState::kRequest] = 1;
  console.Print("HUD.Report: the reporting overlay is asked for");
}

// "HUD.Radar" and its alias "HUD.Map": without a mode the radar opens.
void Map(CConsole& console, uint32_t) {
  std::string mode = "radar";
  if (console.GetArgCount() >= 2) console.GetArgString(1, mode);
  if (mode != "radar" && mode != "spawn" && mode != "close") {
    console.Print("usage: HUD.Radar [radar|spawn|close]");
    return;
  }
  CHUDMap& map = CHUDMap::Get();
  if (mode == "close")
    map.Close();
  else
    map.Open(mode == "spawn" ? CHUDMap::kModeSpawn : CHUDMap::kModeRadar);
  console.Print("HUD.Map: %s", mode.c_str());
}

// Adds a spawn point with the unit icons given and selects it.
void SpawnPoint(CConsole& console, uint32_t) {
  if (console.GetArgCount() < 2) {
    console.Print("usage: HUD.SpawnPoint NAME [ICON...]");
    return;
  }
  CHUDMap& map = CHUDMap::Get();
  HUDSpawnPoint point;
  point.name = HashOfArg(console, 1);
  for (int i = 2; i < console.GetArgCount(); ++i) point.unit_icons.push_back(HashOfArg(console, i));
  map.spawn_points.push_back(point);
  map.selected_spawn_point = static_cast<int32_t>(map.spawn_points.size()) - 1;
  console.Print("HUD.SpawnPoint: %zu unit(s)", point.unit_icons.size());
}

void Hint(CConsole& console, uint32_t) {
  if (console.GetArgCount() < 2) {
    SetActivePopup(nullptr);
    console.Print("Hint.Show: hidden");
    return;
  }
  uint32_t images[3] = {kPopupNoImage, kPopupNoImage, kPopupNoImage};
  for (int i = 0; i < 3 && i + 2 < console.GetArgCount(); ++i) images[i] = HashOfArg(console, i + 2);
  ShowConsoleHint(HashOfArg(console, 1), images);
  console.Print("Hint.Show: %d image(s)", GetActivePopupImageCount());
}

// The video option "subtitles", as the options screen toggles it: the
// subtitle panel shows spoken lines from the next frame on.
void Subtitles(CConsole& console, uint32_t) {
  std::string mode;
  if (console.GetArgCount() != 2 || !console.GetArgString(1, mode) || (mode != "on" && mode != "off")) {
    console.Print("usage: HUD.Subtitles on|off");
    return;
  }
  VideoOptions& video = CurrentVideoOptions();
  video.subtitles = mode == "on" ? 1 : 0;
  ApplyVideoOptions(video);
  console.Print("HUD.Subtitles: %s", mode.c_str());
}

const bool g_in_level_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("HUD.Report", "asks for the reporting overlay, as the report button", console, &Report);
  CConsole::RegisterCommand("HUD.Radar", "opens the radar, or the spawn map, or closes it: HUD.Radar [spawn|close]",
                            console, &Map);
  CConsole::RegisterCommand("HUD.Map", "the same as HUD.Radar: HUD.Map [radar|spawn|close]", console, &Map);
  CConsole::RegisterCommand("HUD.SpawnPoint", "adds and selects a spawn point: HUD.SpawnPoint NAME [ICON...]",
                            console, &SpawnPoint);
  CConsole::RegisterCommand("Hint.Show", "shows a hint popup (no key hides it): Hint.Show [KEY [IMAGE...]]", console,
                            &Hint);
  CConsole::RegisterCommand("HUD.Subtitles", "shows or hides the speech subtitles: HUD.Subtitles on|off", console,
                            &Subtitles);
  return true;
}();

}  // namespace
