#pragma once
// The framed HUD text boxes: two info boxes (the cursor information's name
// line and second line) and the status box (short notices such as saving
// or waiting for the network). Each group opens, stays open and closes
// through the states closed (1), opening (2), open (3) and closing (4).
#include <cstdint>

#include "hud/hud_text_box.h"

// One framed box: its frame images, its text, the frame and text alphas
// (current, target, rate) and the frame rectangle moving to its target.
struct HUDFramedBox {
  uint32_t images[3] = {0, 0, 0};
  CHUDTextBox text_box;
  float frame_alpha[3] = {0.0f, 0.0f, 0.0f};
  float text_alpha[3] = {0.0f, 0.0f, 0.0f};
  float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float rect_from[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float rect_to[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float rect_time = 0.0f;
  float rect_elapsed = 0.0f;
  uint32_t frame_colours[2] = {0, 0};

  // The frame moves to the rectangle over the time (at once for 0.0001 s or
  // less).
  void AnimateTo(const float target[4], float seconds);
  void CollapseTo(float x, float y, float seconds);
  // The frame alpha's own step and the rectangle's.
  void Update(float seconds);
};

// A value with its target and rate: towards the target over the time (at
// once for 0.0001 s or less); the step lands on the target, never past it.
void FadeTo(float value[3], float target, float seconds);
void StepFade(float value[3], float seconds);

class CHUDTextFrame {
 public:
  static CHUDTextFrame& Get();
  static constexpr int32_t kClosed = 1;
  static constexpr int32_t kOpening = 2;
  static constexpr int32_t kOpen = 3;
  static constexpr int32_t kClosing = 4;
  static constexpr float kFadeSeconds = 0.25f;
  static constexpr float kStatusSeconds = 1.0f;
  // Boxes 0 and 1: the info lines; box 2: the status line.
  static constexpr int kInfo = 0;
  static constexpr int kInfoSub = 1;
  static constexpr int kStatus = 2;

  // The HUD start: boxes made, frames collapsed, states closed.
  void Init();
  void Update(float seconds);
  // The status text, then (unless `skip_info`) the info texts.
  void Draw(bool skip_info);
  void SetInfoText(const char16_t* text);
  void SetInfoSubText(const char16_t* text);
  void CloseInfo();
  void SetText(const char16_t* text);
  void CloseStatus();
  // The status box shows the localised text of a key (an unknown key shows
  // nothing).
  void SetTextKey(uint32_t key_hash);

  HUDFramedBox boxes[3];
  int32_t info_state = kClosed;
  float info_countdown = 0.0f;
  uint8_t second_line_empty = 1;
  int32_t status_state = kClosed;
  float status_countdown = 0.0f;
  float status_time = 0.0f;
  uint32_t shown_key = 0;

 private:
  CHUDTextFrame() = default;
  // A box's text at the anchor (640 x 480 units), its frame grown by the
  // margins.
  void PlaceText(HUDFramedBox& box, uint32_t x, uint32_t y, const char16_t* text, float frame[4]);
};

// A point in 640 x 480 units on a screen of the given size, in unsigned
// integer arithmetic.
void HUDFrameAnchor(uint32_t screen_width, uint32_t screen_height, uint32_t x, uint32_t y, int32_t* out_x,
                    int32_t* out_y);
