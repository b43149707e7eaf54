#pragma once
// The wait-feedback panel: a localised text panel with a fading background,
// shown while the game waits for another console. The network session hides
// it by clearing its visible flag.
#include <cstdint>

class CDebugCanvas;

class CWaitFeedbackPanel {
 public:
  static constexpr int kTextCapacity = 512;  // wide characters, terminator included
  static constexpr uint32_t kTimeoutMs = 8000;
  static constexpr float kFadePerSecond = 4.0f;
  static constexpr const char* kFontName = "BookAntiguaBold12";
  static constexpr const char* kWaitingKey = "menu.online.feedback.waiting_for_peer";
  static constexpr const char* kCancelKey = "menu.online.feedback.cancel_loading";
  static constexpr const char* kTitleKey = "code.waitfeedback.title";

  // The one panel, built on first use.
  static CWaitFeedbackPanel& Get();

  // Showing records the current tick count.
  void SetVisible(bool visible);
  bool IsVisible() const { return visible_; }
  bool TimedOut() const { return timed_out_; }

  // Appends a line (the title first when it is not written yet and the
  // panel's font exists); the whole text stays within 511 characters.
  void AppendLine(const char16_t* text);
  void AppendLineByKey(uint32_t key_hash);
  // Appends the localised text of the key as a title: the text, then a line
  // of '-' as long as it (at most 256).
  void AppendTitleByKey(uint32_t key_hash);
  // Empties the text (the title is written again by the next line).
  void ClearText();
  const char16_t* Text() const { return text_; }

  void SetAlpha(float alpha);
  // Alpha becomes 0 when `keep` is false.
  void ResetAlpha(bool keep);
  float Alpha() const { return alpha_; }
  float ElapsedSeconds() const { return elapsed_; }
  float Fade() const { return fade_; }

  // Advances the panel's clock and draws it when there is a current view,
  // the panel's font and some text.
  void Draw(float elapsed_seconds, float scale);

  // Test support: back to the state after construction.
  void Reset();

 private:
  CWaitFeedbackPanel() { Reset(); }
  void AppendText(const char16_t* text, bool line_feed);
  static CDebugCanvas* Font();

  uint8_t flag_ = 0;
  bool visible_ = false;
  bool timed_out_ = false;
  float fade_ = 0.0f;
  int32_t length_ = 0;
  float unused_ = 0.0f;
  float elapsed_ = 0.0f;
  float alpha_ = 0.0f;
  bool title_written_ = false;
  bool waiting_line_added_ = false;
  char16_t text_[kTextCapacity] = {};
  uint32_t shown_at_ms_ = 0;
};
