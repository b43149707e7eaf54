/*
 * Collects localised lines in one fixed wide-character buffer and draws them with a debug font
 * over a black box that fades in. AppendLine puts the title in front of the first line, and the
 * first Draw that has text adds the waiting line; two flags keep each from being repeated until
 * ClearText. Draw also runs the clock and the timeout, so it has to be called every frame for
 * TimedOut to be current.
 */
#include "render/debug/wait_feedback_panel.h"

#include <algorithm>
#include <cstring>

#include "core/debug/console_canvas.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "core/text/wide_text.h"
#include "platform/clock/clock.h"
#include "render/debug/debug_overlay.h"
#include "render/renderer.h"

namespace {
constexpr int kMaxTitleDashes = 256;
constexpr float kPanelX = 80.0f;
constexpr float kPanelY = 120.0f;
constexpr float kPanelWidth = 480.0f;
constexpr float kPanelPadding = 8.0f;
}  // namespace

CWaitFeedbackPanel& CWaitFeedbackPanel::Get() {
  static CWaitFeedbackPanel panel;
  return panel;
}

void CWaitFeedbackPanel::Reset() {
  flag_ = 0;
  visible_ = false;
  timed_out_ = false;
  fade_ = 0.0f;
  elapsed_ = 0.0f;
  alpha_ = 0.0f;
  shown_at_ms_ = 0;
  ClearText();
}

CDebugCanvas* CWaitFeedbackPanel::Font() { return FindDebugFont(kFontName); }

// Showing again restarts the timeout; hiding leaves an earlier timeout readable.
void CWaitFeedbackPanel::SetVisible(bool visible) {
  visible_ = visible;
  if (visible) {
    shown_at_ms_ = platform::Clock().TickCount();
    timed_out_ = false;
  }
}

void CWaitFeedbackPanel::ClearText() {
  length_ = 0;
  text_[0] = u'\0';
  title_written_ = false;
  waiting_line_added_ = false;
}

// One place is kept back for the terminator. With 500 characters held, a text of 20 is cut to 11,
// the length reaches 511 and the line feed is left out.
void CWaitFeedbackPanel::AppendText(const char16_t* text, bool line_feed) {
  const int32_t room = kTextCapacity - 1 - length_;
  if (room <= 0 || text == nullptr) return;
  const int32_t n = static_cast<int32_t>(std::min<size_t>(WideLength(text), static_cast<size_t>(room)));
  std::copy(text, text + n, text_ + length_);
  length_ += n;
  if (line_feed && length_ < kTextCapacity - 1) text_[length_++] = u'\n';
  text_[length_] = u'\0';
}

void CWaitFeedbackPanel::AppendTitleByKey(uint32_t key_hash) {
  const char16_t* title = GetLocalizedText(key_hash);
  AppendText(title, true);
  char16_t dashes[kMaxTitleDashes + 1];
  const int n = static_cast<int>(std::min<size_t>(WideLength(title), kMaxTitleDashes));
  std::fill(dashes, dashes + n, u'-');
  dashes[n] = u'\0';
  AppendText(dashes, true);
  title_written_ = true;
}

void CWaitFeedbackPanel::AppendLine(const char16_t* text) {
  // Without the font the flag stays clear, so the next line tries the title again.
  if (!title_written_ && Font() != nullptr) AppendTitleByKey(CrcString(0, kTitleKey));
  AppendText(text, true);
}

void CWaitFeedbackPanel::AppendLineByKey(uint32_t key_hash) { AppendLine(GetLocalizedText(key_hash)); }

void CWaitFeedbackPanel::SetAlpha(float alpha) { alpha_ = std::clamp(alpha, 0.0f, 1.0f); }

void CWaitFeedbackPanel::ResetAlpha(bool keep) {
  if (!keep) alpha_ = 0.0f;
}

void CWaitFeedbackPanel::Draw(float elapsed_seconds, float scale) {
  elapsed_ += elapsed_seconds;
  if (visible_ && platform::Clock().TickCount() - shown_at_ms_ > kTimeoutMs) timed_out_ = true;
  CDebugCanvas* font = Font();
  // The clock and timeout above advance even when nothing can be drawn; the fade below does not.
  if (GetRenderer() == nullptr || font == nullptr || length_ == 0) return;
  // At 4 per second the fade is complete after a quarter of a second of drawing.
  fade_ = std::clamp(fade_ + kFadePerSecond * elapsed_seconds, 0.0f, 1.0f);
  if (!waiting_line_added_) {
    waiting_line_added_ = true;
    AppendLine(GetLocalizedText(CrcString(0, kWaitingKey)));
  }
  // One narrow line at a time: the canvas draws 8-bit text.
  char narrow[kTextCapacity * 3];
  WideToNarrow(narrow, sizeof narrow, text_);
  const float line = font->LineHeight() * (scale > 0.0f ? scale : 1.0f);
  int lines = 1;
  for (const char* p = narrow; *p; ++p) lines += *p == '\n';
  // The two extra lines hold the gap and the cancel prompt below the text.
  const float height = (lines + 2) * line + 2 * kPanelPadding;
  // A fade of 0.5 with alpha 1 gives 127, so the box colour is 0x7F000000. The text itself is
  // drawn at full strength throughout.
  const uint32_t box_alpha = static_cast<uint32_t>(fade_ * alpha_ * 255.0f) & 0xFF;
  font->FillRect(kPanelX, kPanelY, kPanelWidth, height, box_alpha << 24);
  float y = kPanelY + kPanelPadding;
  for (char* start = narrow; *start;) {
    char* end = std::strchr(start, '\n');
    const bool last = end == nullptr;
    // Lines are cut in place; this is the local copy, so text_ keeps its line feeds.
    if (!last) *end = '\0';
    font->DrawText(kPanelX + kPanelPadding, y, start, 0xFFFFFFFFu, 0xFF000000u, 0);
    y += line;
    if (last) break;
    start = end + 1;
  }
  char prompt[256];
  WideToNarrow(prompt, sizeof prompt, GetLocalizedText(CrcString(0, kCancelKey)));
  font->DrawText(kPanelX + kPanelPadding, y + line, prompt, 0xFFFFFFFFu, 0xFF000000u, 0);
}
