#pragma once
// The console's own settings that the game reads: the game region and the
// language chosen in the console's settings.
#include <cstdint>

namespace platform {

// Game regions as the console reports them; 0 when the query fails.
inline constexpr uint32_t kRegionNorthAmerica = 1;
inline constexpr uint32_t kRegionJapan = 2;
inline constexpr uint32_t kRegionRestOfWorld = 4;

// Console languages (the console's numbering).
inline constexpr uint32_t kConsoleLanguageEnglish = 1;

class IConsoleSettings {
 public:
  virtual ~IConsoleSettings() = default;
  virtual uint32_t GameRegion() = 0;
  virtual uint32_t Language() = 0;
};

class FixedConsoleSettings final : public IConsoleSettings {
 public:
  FixedConsoleSettings(uint32_t region = kRegionNorthAmerica, uint32_t language = kConsoleLanguageEnglish)
      : region_(region), language_(language) {}
  uint32_t GameRegion() override { return region_; }
  uint32_t Language() override { return language_; }
  void SetRegion(uint32_t region) { region_ = region; }
  void SetLanguage(uint32_t language) { language_ = language; }

 private:
  uint32_t region_;
  uint32_t language_;
};

IConsoleSettings& ConsoleSettings();
IConsoleSettings* SetConsoleSettings(IConsoleSettings* backend);

}  // namespace platform
