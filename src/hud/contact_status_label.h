#pragma once
// The status label of one contact: the small group of widgets drawn over a
// tracked unit. Over an enemy an arrow and an icon say whether he is down,
// suppressed, engaged (and how hard) or only last seen somewhere, the icon
// changing with hysteresis so that it does not flicker; over a friendly
// unit its text lines, and in network games the name of the player leading
// it. Each contact record carries one block; the tracker initialises it
// when it fills the record and resets it when it clears the record, and the
// game frame advances every block once per drawn frame.
#include <cstdint>

#include "hud/hud_elements.h"

class CContactRecord;

class CContactStatusLabel {
 public:
  // Icon states of a hostile unit.
  static constexpr int32_t kNone = 0;
  static constexpr int32_t kDown = 1;
  static constexpr int32_t kSuppressed = 2;
  static constexpr int32_t kEngaged1 = 3;  // engaged, level 1 or lower
  static constexpr int32_t kEngaged4 = 6;  // engaged, level 4 or higher
  static constexpr int32_t kLastSeen = 7;
  static constexpr int32_t kStates = 8;
  static constexpr int32_t kCounterMax = 20;
  static constexpr float kDownSeconds = 3.0f;
  static constexpr int32_t kNameChars = 16;
  static constexpr int32_t kTextLines = 3;

  // The state of an enemy seen within the last second: suppressed (combat
  // state 2 or a suppression pending), engaged at a level, or none.
  static int32_t SeenState(int32_t combat_state, bool suppression_pending, bool engaged, int32_t level);
  // One frame of the hysteresis: every counter above 0 drops by 1, the
  // current state's (1 to 7) rises by 2 to at most 20, and the displayed
  // state becomes the current one when none is shown yet or its counter has
  // caught up with the displayed one's.
  void StepHysteresis(int32_t current);
  // The last-seen fade: 1 - clamp(seconds / fade time, 0, 1); no fade time
  // fades at once.
  static float LastSeenFade(float seconds_since_seen, float fade_seconds);

  CContactRecord* record = nullptr;
  CHUDWidget arrow;
  CHUDWidget icon;
  CHUDWidget text_lines[kTextLines];
  CHUDWidget name;
  float down_timer = kDownSeconds;
  int32_t displayed_state = -1;
  int32_t counters[kStates] = {};
  char16_t name_text[kNameChars] = {};
  // Frames in which the arrow or the icon was queued (console, tests).
  uint32_t frames_drawn = 0;
};

// The block takes its record: widget sizes, offsets and alignment, out of
// the persistent list, the text lines on the first ring, the down timer.
void InitContactStatusLabel(CContactStatusLabel& block, CContactRecord* record);
// Everything back: no state shown, counters 0, no record, the widgets' texts
// freed and the widgets out of their rings, the down timer 3 s.
void ResetContactStatusLabel(CContactStatusLabel& block);
// The per-frame step (the game frame calls it once per drawn frame).
void UpdateContactStatusLabel(CContactStatusLabel& block, float dt);
