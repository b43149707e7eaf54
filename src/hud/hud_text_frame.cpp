/*
 * Runs three framed text boxes through timed opening and closing. The setters lay out the text,
 * send the box's frame towards it and set a state and a countdown; Update steps the fades and
 * rectangles, then acts on the state once the countdown has run out, so a change begins in a
 * setter and finishes some updates later. The two info boxes share one state and countdown, while
 * the status box has its own and closes itself after a time. Init must come first, since it gives
 * the boxes their font and alignment. Draw then puts each frame down before its text.
 */
#include "hud/hud_text_frame.h"

#include <cmath>

#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "hud/hud_draw.h"
#include "hud/hud_framed_box.h"
#include "hud/hud_settings.h"

namespace {
// Anchor points in 640 x 480 units, scaled to the screen by HUDFrameAnchor. kCollapsedY is the
// height of the point that closed frames shrink to, the same for all three boxes.
constexpr uint32_t kCentreX = 320;
constexpr uint32_t kInfoY = 124;
constexpr uint32_t kInfoSubY = 86;
constexpr uint32_t kStatusY = 172;
constexpr uint32_t kCollapsedY = 101;
constexpr int32_t kWrapWidth = 480;
constexpr float kMarginX = 10.0f;
constexpr float kMarginY = 3.0f;
constexpr uint32_t kTextFont = CrcStringConst("CONSOLE");
// The HUD colour block's text colour (226, 138, 12, 255).
constexpr uint32_t kTextColour = 0xFFE28A0Cu;
// The frame drawn around each box's text on a 640 x 480 screen: the fill's
// alpha, the brackets' thickness and arm lengths.
constexpr uint32_t kFrameFillAlpha = 0x60000000u;
constexpr float kFrameThickness = 2.0f;
constexpr float kFrameCornerWidth = 10.0f;
constexpr float kFrameCornerHeight = 6.0f;

// A size of zero or less becomes 0, because converting a negative float to unsigned is undefined.
void ScreenSize(uint32_t* width, uint32_t* height) {
  float w = 0.0f, h = 0.0f;
  HUDScreenSize(&w, &h);
  *width = w > 0.0f ? static_cast<uint32_t>(w) : 0u;
  *height = h > 0.0f ? static_cast<uint32_t>(h) : 0u;
}

void Collapsed(int32_t* x, int32_t* y) {
  uint32_t w = 0, h = 0;
  ScreenSize(&w, &h);
  HUDFrameAnchor(w, h, kCentreX, kCollapsedY, x, y);
}

bool Empty(const char16_t* text) { return text == nullptr || text[0] == 0; }
}  // namespace

// Multiplies before dividing, so precision is lost just once, by truncation: y 124 on a 600-line
// screen gives 600 * 124 / 480 = 155.
void HUDFrameAnchor(uint32_t screen_width, uint32_t screen_height, uint32_t x, uint32_t y, int32_t* out_x,
                    int32_t* out_y) {
  *out_x = static_cast<int32_t>(screen_width * x / 640u);
  *out_y = static_cast<int32_t>(screen_height * y / 480u);
}

// value holds current, target and signed rate. Going from 0 to 1 in 0.25 s gives a rate of 4 per
// second. Very short times set the value at once, which also avoids dividing by zero.
void FadeTo(float value[3], float target, float seconds) {
  value[1] = target;
  if (seconds <= 0.0001f) {
    value[0] = target;
    value[2] = 0.0f;
    return;
  }
  value[2] = (target - value[0]) / seconds;
}

// Direction comes from comparing current with target, and just the rate's size is used, so the
// target can be changed without recomputing the rate. With rate 4, a 0.05 s step from 0.9 would
// reach 1.1 and is held at 1.
void StepFade(float value[3], float seconds) {
  const float step = std::fabs(value[2]) * seconds;
  if (value[0] < value[1]) value[0] = value[0] + step >= value[1] ? value[1] : value[0] + step;
  else if (value[0] > value[1]) value[0] = value[0] - step <= value[1] ? value[1] : value[0] - step;
}

// Starts from the rectangle as it stands now, so a new target given in mid-move causes no jump.
void HUDFramedBox::AnimateTo(const float target[4], float seconds) {
  for (int i = 0; i < 4; ++i) {
    rect_from[i] = rect[i];
    rect_to[i] = target[i];
  }
  rect_elapsed = 0.0f;
  rect_time = seconds;
  if (seconds <= 0.0001f) {
    for (int i = 0; i < 4; ++i) rect[i] = target[i];
    // A rect_time of 0 marks the move as finished, and Update then leaves the rectangle alone.
    rect_time = 0.0f;
  }
}

void HUDFramedBox::CollapseTo(float x, float y, float seconds) {
  const float point[4] = {x, y, x, y};
  AnimateTo(point, seconds);
}

void HUDFramedBox::Update(float seconds) {
  StepFade(frame_alpha, seconds);
  if (rect_time <= 0.0f) return;
  rect_elapsed += seconds;
  // The fraction is capped at 1 so that a long frame cannot overshoot: 0.125 s into a 0.25 s move
  // gives 0.5, and anything from 0.25 s on gives 1 and ends the move.
  const float t = rect_elapsed >= rect_time ? 1.0f : rect_elapsed / rect_time;
  for (int i = 0; i < 4; ++i) rect[i] = rect_from[i] + (rect_to[i] - rect_from[i]) * t;
  if (t >= 1.0f) rect_time = 0.0f;
}

CHUDTextFrame& CHUDTextFrame::Get() {
  static CHUDTextFrame frame;
  return frame;
}

void CHUDTextFrame::Init() {
  int32_t cx = 0, cy = 0;
  Collapsed(&cx, &cy);
  const uint32_t images[3] = {CrcStringConst("4_HUD_TEXTFRAME"), CrcStringConst("1_HUD_TEXTBKGRRND"),
                              CrcStringConst("1_HUD_INFOBKGR")};
  for (HUDFramedBox& box : boxes) {
    box = HUDFramedBox();
    for (int i = 0; i < 3; ++i) box.images[i] = images[i];
    box.text_box.font = kTextFont;
    box.text_box.alignment = CHUDTextBox::kAlignCentreX | CHUDTextBox::kAlignBottom;
    // Zero seconds places the rectangle immediately, so the first info opening grows out of this
    // point.
    box.CollapseTo(static_cast<float>(cx), static_cast<float>(cy), 0.0f);
    FadeTo(box.text_alpha, 0.0f, kFadeSeconds);
  }
  info_state = status_state = kClosed;
  second_line_empty = 1;
  info_countdown = status_countdown = 0.0f;
  status_time = 0.0f;
  shown_key = 0;
}

// Reads the text box's rectangle after SetText and widens it by 10 at the left and right and 3 at
// the top and bottom; text spanning 200 to 440 gets a frame from 190 to 450.
void CHUDTextFrame::PlaceText(HUDFramedBox& box, uint32_t x, uint32_t y, const char16_t* text, float frame[4]) {
  uint32_t w = 0, h = 0;
  ScreenSize(&w, &h);
  HUDFrameAnchor(w, h, x, y, &box.text_box.anchor_x, &box.text_box.anchor_y);
  box.text_box.Layout();
  box.text_box.wrap_width = kWrapWidth;
  box.text_box.SetText(text);
  frame[0] = static_cast<float>(box.text_box.rect[0]) - kMarginX;
  frame[1] = static_cast<float>(box.text_box.rect[1]) - kMarginY;
  frame[2] = static_cast<float>(box.text_box.rect[2]) + kMarginX;
  frame[3] = static_cast<float>(box.text_box.rect[3]) + kMarginY;
}

void CHUDTextFrame::SetInfoText(const char16_t* text) {
  if (Empty(text)) {
    CloseInfo();
    return;
  }
  HUDFramedBox& box = boxes[kInfo];
  float frame[4];
  PlaceText(box, kCentreX, kInfoY, text, frame);
  // Opening from closed or closing takes the full 0.25 s. If the box is already opening, the new
  // frame gets the time that is left; if it is open, the countdown is 0 and the frame jumps to fit
  // the new text.
  if (info_state == kClosed || info_state == kClosing) info_countdown = kFadeSeconds;
  box.AnimateTo(frame, info_countdown);
  FadeTo(box.frame_alpha, 1.0f, info_countdown);
  info_state = kOpening;
}

// Uses the countdown that SetInfoText leaves behind, so call it after SetInfoText for both frames
// to arrive together. It changes neither info_state nor second_line_empty, and the latter decides
// whether this box is drawn.
void CHUDTextFrame::SetInfoSubText(const char16_t* text) {
  HUDFramedBox& box = boxes[kInfoSub];
  float frame[4];
  PlaceText(box, kCentreX, kInfoSubY, text != nullptr ? text : u"", frame);
  box.AnimateTo(frame, info_countdown);
  FadeTo(box.frame_alpha, 1.0f, info_countdown);
}

void CHUDTextFrame::CloseInfo() {
  // Without this check, repeated close calls would keep restarting the countdown and the frames
  // would not collapse.
  if (info_state == kClosed || info_state == kClosing) return;
  FadeTo(boxes[kInfo].text_alpha, 0.0f, kFadeSeconds);
  FadeTo(boxes[kInfoSub].text_alpha, 0.0f, kFadeSeconds);
  info_countdown = kFadeSeconds;
  info_state = kClosing;
}

void CHUDTextFrame::SetText(const char16_t* text) {
  if (Empty(text)) {
    CloseStatus();
    return;
  }
  HUDFramedBox& box = boxes[kStatus];
  float frame[4];
  PlaceText(box, kCentreX, kStatusY, text, frame);
  // The status frame appears without growing, unlike the info frame: a countdown of 0 makes
  // AnimateTo and FadeTo finish at once, and the next Update shows the text.
  if (status_state == kClosed || status_state == kClosing) status_countdown = 0.0f;
  box.AnimateTo(frame, status_countdown);
  FadeTo(box.frame_alpha, 1.0f, status_countdown);
  status_state = kOpening;
  // Every call with text renews the full second, so repeated notices keep the box open.
  status_time = kStatusSeconds;
}

void CHUDTextFrame::CloseStatus() {
  if (status_state == kClosed || status_state == kClosing) return;
  FadeTo(boxes[kStatus].text_alpha, 0.0f, kFadeSeconds);
  // Gives the text 0.25 s to fade before Update collapses the frame.
  status_countdown = kFadeSeconds;
  status_state = kClosing;
}

// Key 0 closes the status box quietly; a key without text is logged and closes it too. shown_key
// keeps the requested key in either case.
void CHUDTextFrame::SetTextKey(uint32_t key_hash) {
  shown_key = key_hash;
  const char16_t* text = key_hash != 0 ? GetLocalizedText(key_hash) : nullptr;
  if (text == nullptr && key_hash != 0) LOG_DEBUG("hud", "text frame: no text for key 0x%08X", key_hash);
  SetText(text);
}

// Boxes are stepped before the states are examined, so a timed fade or collapse started below
// first moves on the next call.
void CHUDTextFrame::Update(float seconds) {
  int32_t cx = 0, cy = 0;
  Collapsed(&cx, &cy);
  const float x = static_cast<float>(cx), y = static_cast<float>(cy);
  // 1.
  for (HUDFramedBox& box : boxes) {
    // Copied again at each update so that changed HUD settings reach the frames.
    box.frame_colours[0] = HUDSettings.Group1Color;
    box.frame_colours[1] = HUDSettings.Group4Color;
    box.Update(seconds);
    StepFade(box.text_alpha, seconds);
  }
  // 2.
  info_countdown -= seconds;
  // The countdown is held at 0 once it runs out, which the setters rely on when they reuse it as a
  // duration.
  if (info_countdown <= 0.0f) {
    info_countdown = 0.0f;
    if (info_state == kOpening) {
      FadeTo(boxes[kInfo].text_alpha, 1.0f, kFadeSeconds);
      FadeTo(boxes[kInfoSub].text_alpha, 1.0f, kFadeSeconds);
      info_state = kOpen;
    } else if (info_state == kOpen) {
      boxes[kInfo].text_alpha[1] = 1.0f;
    } else if (info_state == kClosing) {
      for (int i = kInfo; i <= kInfoSub; ++i) {
        boxes[i].CollapseTo(x, y, kFadeSeconds);
        FadeTo(boxes[i].frame_alpha, 0.0f, kFadeSeconds);
      }
      // The state is closed while the frames are still shrinking; a new SetInfoText in that time
      // grows the frame from wherever it has got to.
      info_state = kClosed;
    }
  }
  // 3.
  HUDFramedBox& sub = boxes[kInfoSub];
  // An empty second line is forced to zero alpha straight away, overriding the shared info fades
  // above. When it is no longer empty, just the text alpha is raised here; the frame alpha comes
  // back through SetInfoSubText.
  if (second_line_empty != 0) {
    FadeTo(sub.frame_alpha, 0.0f, 0.0f);
    FadeTo(sub.text_alpha, 0.0f, 0.0f);
  } else if (sub.text_alpha[1] != 1.0f) {
    FadeTo(sub.text_alpha, 1.0f, kFadeSeconds);
  }
  // 4.
  HUDFramedBox& status = boxes[kStatus];
  status_countdown -= seconds;
  if (status_countdown <= 0.0f) {
    status_countdown = 0.0f;
    if (status_state == kOpening) {
      FadeTo(status.text_alpha, 1.0f, 0.0f);
      status_state = kOpen;
    } else if (status_state == kOpen) {
      status.text_alpha[1] = 1.0f;
      status_time -= seconds;
      // The countdown stays 0, so the next update collapses the frame and fades the text together,
      // whereas CloseStatus lets the text fade first.
      if (status_time < 0.0f) status_state = kClosing;
    } else if (status_state == kClosing) {
      status.CollapseTo(x, y, kFadeSeconds);
      FadeTo(status.frame_alpha, 0.0f, kFadeSeconds);
      status_state = kClosed;
      FadeTo(status.text_alpha, 0.0f, kFadeSeconds);
    }
  }
  // Comes last so the text boxes also get alphas that were set at once above, such as the status
  // text's jump to 1.
  for (HUDFramedBox& box : boxes) box.text_box.fade = box.text_alpha[0];
}

namespace {
void DrawTextFrameBox(const HUDFramedBox& box) {
  // Written as a negated test so that a NaN alpha is skipped too.
  if (!(box.frame_alpha[0] > 0.0f)) return;
  float sx = 1.0f, sy = 1.0f;
  GetScreenScale(&sx, &sy);
  // The fill is the second frame colour, see-through; the brackets the
  // first.
  const uint32_t fill = (box.frame_colours[1] & 0x00FFFFFFu) | kFrameFillAlpha;
  DrawFramedRect(box.rect, box.frame_alpha[0], fill, box.frame_colours[0], kFrameThickness * sy,
                 kFrameCornerWidth * sx, kFrameCornerHeight * sy);
}
}  // namespace

void CHUDTextFrame::Draw(bool skip_info) {
  DrawTextFrameBox(boxes[kStatus]);
  boxes[kStatus].text_box.Draw(kTextColour);
  if (skip_info) return;
  DrawTextFrameBox(boxes[kInfo]);
  boxes[kInfo].text_box.Draw(kTextColour);
  if (second_line_empty == 0) {
    DrawTextFrameBox(boxes[kInfoSub]);
    boxes[kInfoSub].text_box.Draw(kTextColour);
  }
}
