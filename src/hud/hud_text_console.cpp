// Console commands of the HUD's settings, text panels and shared marker:
// HUD.Settings dumps the "ui.ini" record by key, HUD.Subtitle queues a
// subtitle on the subtitle panel with a text key's whole text, HUD.Marker
// places the shared world marker.
#include <cctype>
#include <cmath>
#include <string>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "hud/hud_settings.h"
#include "hud/hud_shared_marker.h"
#include "hud/text_panel.h"

namespace {

void DumpSettingsFrom(CConsole& console, int) {
  const char* section = "";
  for (const HUDSettingKey& key : HUDSettingKeys()) {
    // Compares the characters, not the pointers, as equal names may lie at different addresses.
    // The heading is printed when the section changes, so keys of one section must be adjacent to
    // share one.
    if (std::string(section) != key.section) {
      section = key.section;
      console.Print("%s", section);
    }
    // The value goes through "%s" so that a percent sign in it is not read as a format.
    console.Print("%s", FormatHUDSetting(HUDSettings, key).c_str());
  }
}

// The commands' arguments start at `first` (1 for "HUD.Subtitle ...", 2 for
// "hud subtitle ...").
void QueueSubtitleFrom(CConsole& console, int first) {
  std::string speaker, text_key;
  float seconds = 0.0f;
  // With first 1 the speaker, key and seconds are arguments 1, 2 and 3; with first 2 they are 2, 3
  // and 4. Infinite and NaN times get the usage line too.
  if (!console.GetArgString(first, speaker) || !console.GetArgString(first + 1, text_key) ||
      !console.GetArgFloat(first + 2, seconds) || !std::isfinite(seconds)) {
    console.Print("usage: HUD.Subtitle SPEAKER TEXTKEY SECONDS");
    return;
  }
  const uint32_t key = CrcString(0, text_key.c_str());
  const char16_t* text = GetLocalizedText(key);
  // A string view must not be built from a null pointer, so a missing text becomes an empty view.
  const SubtitleRecord record{{}, text != nullptr ? std::u16string_view(text) : std::u16string_view()};
  // A speaker typed as "0" gives key 0 itself, not the hash of that character.
  const uint32_t speaker_key = speaker == "0" ? 0u : CrcString(0, speaker.c_str());
  CTextPanel& panel = CTextPanel::Panel(CTextPanel::kSubtitlePanel);
  // The queue's size before and after the call tells whether the subtitle was taken.
  const size_t before = panel.queue.size();
  panel.AddSubtitle(speaker_key, record, seconds, key);
  if (panel.queue.size() == before) {
    console.Print("HUD: no text under %s", text_key.c_str());
    return;
  }
  LOG_INFO(logcat::kApp, "HUD: subtitle %s by %s for %.1f s queued", text_key.c_str(), speaker.c_str(),
           static_cast<double>(seconds));
}

void PlaceMarkerFrom(CConsole& console, int first) {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  if (!console.GetArgFloat(first, x) || !console.GetArgFloat(first + 1, y) || !console.GetArgFloat(first + 2, z)) {
    console.Print("usage: HUD.Marker X Y Z");
    return;
  }
  // Values that were read but are NaN or infinite get their own message, and the marker stays
  // where it was.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
    console.Print("HUD.Marker: the point must be finite");
    return;
  }
  PlaceHUDSharedMarker(x, y, z);
  LOG_INFO(logcat::kApp, "HUD: marker placed at %.2f %.2f %.2f", static_cast<double>(x), static_cast<double>(y),
           static_cast<double>(z));
}

// Argument 0 is the command's name, so the dotted forms read from 1.
void DumpSettings(CConsole& console, uint32_t) { DumpSettingsFrom(console, 1); }
void QueueSubtitle(CConsole& console, uint32_t) { QueueSubtitleFrom(console, 1); }
void PlaceMarker(CConsole& console, uint32_t) { PlaceMarkerFrom(console, 1); }

// "hud settings", "hud subtitle SPEAKER TEXTKEY SECONDS", "hud marker X Y Z":
// the same commands typed as words.
void HUDCommand(CConsole& console, uint32_t) {
  std::string word;
  console.GetArgString(1, word);
  // Only this word is lowered; the speaker and text key are read from the console again and keep
  // their case. The cast matters because tolower is undefined for negative char values.
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (word == "settings") DumpSettingsFrom(console, 2);
  else if (word == "subtitle") QueueSubtitleFrom(console, 2);
  else if (word == "marker") PlaceMarkerFrom(console, 2);
  else console.Print("usage: hud settings | hud subtitle SPEAKER TEXTKEY SECONDS | hud marker X Y Z");
}

// Initialising this constant runs the registration at program start, so nothing has to call it;
// the returned value only gives the lambda something to initialise.
const bool g_hud_text_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("HUD.Settings", "logs every key of the HUD settings file with its value", console,
                            &DumpSettings);
  CConsole::RegisterCommand("HUD.Subtitle", "queues a subtitle: HUD.Subtitle SPEAKER TEXTKEY SECONDS", console,
                            &QueueSubtitle);
  CConsole::RegisterCommand("HUD.Marker", "places the HUD's shared world marker: HUD.Marker X Y Z", console,
                            &PlaceMarker);
  CConsole::RegisterCommand("hud", "the HUD commands as words: hud settings, hud subtitle ..., hud marker ...",
                            console, &HUDCommand);
  return true;
}();

}  // namespace
