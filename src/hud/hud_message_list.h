#pragma once
// The text tickers: lines that scroll from the right edge of the screen to
// the left, one after another. The HUD has a subtitle and a message ticker
// laid out from "ui.ini" at each level start; the front end has its own
// ticker that keeps its construction values.
#include <cstdint>

struct CFont;
struct HUDSettingsRecord;

// One line on its way, in engine memory: its text (at most 511 characters
// and the terminator), whether it moves yet, its width and left edge in
// pixels.
struct HUDMessageNode {
  static constexpr uint32_t kTextCapacity = 512;
  char16_t text[kTextCapacity] = {};
  uint8_t moving = 0;
  float width = 0.0f;
  float x = 0.0f;
  HUDMessageNode* next = nullptr;
  HUDMessageNode* previous = nullptr;
};

class CHUDMessageList {
 public:
  // Position 0, opaque white, speed 40, spacing 40, no font, no lines.
  CHUDMessageList();
  CHUDMessageList(const CHUDMessageList&) = delete;
  CHUDMessageList& operator=(const CHUDMessageList&) = delete;
  // Back to the construction values, every line freed.
  void Reset();
  // Every line freed; the settings stay.
  void Clear();
  // The four values of a ticker section of "ui.ini".
  void Configure(float pos, uint32_t colour, float speed_value, float space);
  // A line at the end, just off the right edge of a screen `screen_width`
  // pixels wide; false when no memory is left (the line is dropped).
  bool Post(const char16_t* text, float screen_width);
  // Moves the lines: each in turn until one whose end with its space is
  // still beyond the right edge; a line whose end has left the screen on
  // the left is freed.
  void Update(float seconds, float screen_width);
  // The HUD's frame step on the display's width.
  void Update(float seconds);
  // The font the lines are measured and drawn with; every width again.
  void Layout(const CFont* font);
  // Draws the moving lines (nothing while paused, without a font, renderer
  // or camera).
  void Render();

  uint32_t Count() const { return count_; }
  const HUDMessageNode* First() const { return head_; }
  HUDMessageNode* First() { return head_; }

  float position = 0.0f;
  uint32_t colour = 0xFFFFFFFFu;
  float speed = 40.0f;
  float spacing = 40.0f;
  const CFont* font = nullptr;
  // Lines drawn by the last Render (the log and the tests).
  uint32_t drawn = 0;

 private:
  void Unlink(HUDMessageNode* node);
  HUDMessageNode* head_ = nullptr;
  HUDMessageNode* tail_ = nullptr;
  uint32_t count_ = 0;
};

CHUDMessageList& SubtitleTicker();
CHUDMessageList& MessageTicker();
CHUDMessageList& FrontEndTicker();

// Appends a line to a ticker on the display's width.
void PostHUDTextMessage(CHUDMessageList& list, const char16_t* text);

// The HUD initialisation's step: the two HUD tickers take their sections'
// values from the settings and the "CONSOLE" font.
void ConfigureHUDTickers(const HUDSettingsRecord& settings);
// The HUD teardown's step: both HUD tickers back to their construction values.
void ResetHUDTickers();
