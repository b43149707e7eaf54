#pragma once
// The text tickers: where their lines run, in which colour, how fast and how
// far apart, and the lines on their way. The HUD has a subtitle and a message
// ticker laid out from "ui.ini" at each level start; the front end has its
// own ticker that keeps its construction values.
#include <cstdint>
#include <string>
#include <vector>

struct HUDSettingsRecord;

class CHUDMessageList {
 public:
  // Position 0, opaque white, speed 40, spacing 40, no lines.
  CHUDMessageList();
  // Back to the construction values, the lines dropped.
  void Reset();
  // The four values of a ticker section of "ui.ini".
  void Configure(float pos, uint32_t colour, float speed_value, float space);
  // Draws the lines on their way (the HUD presentation pass, every frame).
  void Render();

  float position = 0.0f;
  uint32_t colour = 0xFFFFFFFFu;
  float speed = 40.0f;
  float spacing = 40.0f;
  uint32_t word = 0;
  std::vector<std::u16string> lines;
};

CHUDMessageList& SubtitleTicker();
CHUDMessageList& MessageTicker();
CHUDMessageList& FrontEndTicker();

// The HUD initialisation's step: the two HUD tickers take their sections'
// values from the settings.
void ConfigureHUDTickers(const HUDSettingsRecord& settings);
// The HUD teardown's step: both HUD tickers back to their construction values.
void ResetHUDTickers();
