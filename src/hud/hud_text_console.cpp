// Console commands of the HUD's settings, text panels and shared marker:
// HUD.Settings dumps the "ui.ini" record by key, HUD.Subtitle queues a
// subtitle on the subtitle panel with a text key's whole text, HUD.Marker
// places the shared world marker.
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

void DumpSettings(CConsole& console, uint32_t) {
  const char* section = "";
  for (const HUDSettingKey& key : HUDSettingKeys()) {
    if (std::string(section) != key.section) {
      section = key.section;
      console.Print("%s", section);
    }
    console.Print("%s", FormatHUDSetting(HUDSettings, key).c_str());
  }
}

void QueueSubtitle(CConsole& console, uint32_t) {
  std::string speaker, text_key;
  float seconds = 0.0f;
  if (!console.GetArgString(1, speaker) || !console.GetArgString(2, text_key) || !console.GetArgFloat(3, seconds)) {
    console.Print("usage: HUD.Subtitle SPEAKER TEXTKEY SECONDS");
    return;
  }
  const uint32_t key = CrcString(0, text_key.c_str());
  const char16_t* text = GetLocalizedText(key);
  const SubtitleRecord record{{}, text != nullptr ? std::u16string_view(text) : std::u16string_view()};
  const uint32_t speaker_key = speaker == "0" ? 0u : CrcString(0, speaker.c_str());
  CTextPanel& panel = CTextPanel::Panel(CTextPanel::kSubtitlePanel);
  const size_t before = panel.queue.size();
  panel.AddSubtitle(speaker_key, record, seconds, key);
  if (panel.queue.size() == before) {
    console.Print("HUD: no text under %s", text_key.c_str());
    return;
  }
  LOG_INFO(logcat::kApp, "HUD: subtitle %s by %s for %.1f s queued", text_key.c_str(), speaker.c_str(),
           static_cast<double>(seconds));
}

void PlaceMarker(CConsole& console, uint32_t) {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  if (!console.GetArgFloat(1, x) || !console.GetArgFloat(2, y) || !console.GetArgFloat(3, z)) {
    console.Print("usage: HUD.Marker X Y Z");
    return;
  }
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
    console.Print("HUD.Marker: the point must be finite");
    return;
  }
  PlaceHUDSharedMarker(x, y, z);
  LOG_INFO(logcat::kApp, "HUD: marker placed at %.2f %.2f %.2f", static_cast<double>(x), static_cast<double>(y),
           static_cast<double>(z));
}

const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("HUD.Settings", "logs every key of the HUD settings file with its value", console,
                            &DumpSettings);
  CConsole::RegisterCommand("HUD.Subtitle", "queues a subtitle: HUD.Subtitle SPEAKER TEXTKEY SECONDS", console,
                            &QueueSubtitle);
  CConsole::RegisterCommand("HUD.Marker", "places the HUD's shared world marker: HUD.Marker X Y Z", console,
                            &PlaceMarker);
  return true;
}();

}  // namespace
