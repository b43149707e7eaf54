#include "content/sample_hud_settings.h"

#include <string>
#include <vector>

#include "content/package_writer.h"

HUDSettingsRecord SampleHUDSettings() {
  HUDSettingsRecord settings;
  settings.SubtitleTickerColor = HUDColour(255, 255, 255, 255);
  settings.SubtitleTickerSpeed = 40.0f;
  settings.SubtitleTickerPos = 440.0f;
  settings.SubtitleTickerSpace = 40.0f;
  settings.MessageTickerColor = HUDColour(226, 138, 12, 255);
  settings.MessageTickerSpeed = 60.0f;
  settings.MessageTickerPos = 20.0f;
  settings.MessageTickerSpace = 48.0f;
  settings.CSDObjectColor = HUDColour(255, 255, 255, 255);
  settings.CSDIconSize = 32.0f;
  settings.CSDPos = HUDPair{590.0f, 400.0f};
  return settings;
}

void AddSampleHUDSettings(LevelPackageWriter& writer) {
  const std::string text = WriteHUDSettingsText(SampleHUDSettings());
  writer.AddResidentFile("ui.ini", std::vector<uint8_t>(text.begin(), text.end()));
}
