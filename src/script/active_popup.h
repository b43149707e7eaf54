#pragma once
// CActivatePopup ("[CActivatePopupDescriptor]"): a hint on the in-level hint
// screen, a localised text with up to three images (stick pictures and the
// like). Once its trigger list has held for its delay the popup becomes the
// current one; its end trigger, its end timer or a deactivation takes it
// down again. One popup is current at a time; the hint screen reads it
// through the functions below. The current popup is forgotten when it is
// destroyed and at each level reset.
#include <cstdint>

#include "core/text/crc_string.h"
#include "script/npc/behaviour/behavior.h"
#include "script/trigger.h"

inline constexpr uint32_t kPopupNoImage = CrcStringConst("none");

class CActivatePopup final : public CBehavior {
 public:
  static const uint32_t kOnDeactivateCallback;
  static const uint32_t kOnEndCallback;
  static const uint32_t kOnDelayCallback;
  static const uint32_t kOnReallyActivateCallback;
  static const uint32_t kOnBackToStartCallback;

  // A re-arming popup is taken down before it waits again.
  CActivatePopup();
  // A popup that is current stops being so.
  ~CActivatePopup() override;
  const char* GetClassName() const override { return "CActivatePopup"; }
  void ReadParam(const char* key, const char* value) override;
  // On: waits for the trigger list, then its delay. Off: no longer current;
  // a pending end timer is dropped. The activated flag is not stored.
  void Activate(bool on) override;
  // The behaviour part and one bit: whether the popup is current.
  void Serialize(CBitStream& stream, int pass) override;
  // The trigger list's condition, still held once the popup is up.
  std::vector<CTrigger*> HeldConditions() override { return {&condition_}; }

  bool OnDeactivate();
  bool OnEnd();
  bool OnDelay();
  bool OnReallyActivate();
  bool OnBackToStart();
  std::string DescribeState() const override;

  // The hint the debug console shows by hand.
  void SetHint(uint32_t text_key, const uint32_t (&images)[3]);
  uint32_t TextKey() const { return text_key_; }
  uint32_t Image(int i) const { return i >= 0 && i < 3 ? images_[i] : kPopupNoImage; }
  float Delay() const { return delay_; }
  bool AlwaysDisplay() const { return always_display_ != 0; }

 private:
  uint32_t text_key_ = 0;
  uint32_t images_[3] = {kPopupNoImage, kPopupNoImage, kPopupNoImage};
  uint32_t end_trigger_ = 0;
  uint8_t use_end_timer_ = 0;
  float end_time_ = 0.0f;
  float delay_ = 0.0f;
  uint8_t always_display_ = 0;
  // The trigger list's condition while the popup waits on it.
  CTrigger condition_;
};

// The hash an image key reads as: the token up to its first ".", with "_F"
// (French) or "_I" (Italian) after the three stick pictures; none, empty and
// "<None>" read as "none".
uint32_t PopupImageKey(const char* token, int32_t language);

// The popup shown now, or null.
const CActivatePopup* GetActivePopup();
// Makes the popup current or, with null, takes the hint down.
void SetActivePopup(const CActivatePopup* popup);
// The current popup's image i (0 to 2); "none" without a popup or for another i.
uint32_t GetActivePopupImage(int i);
// 0 without a popup or when its first image is "none"; else the number of
// images before the first "none" (at most 3).
int GetActivePopupImageCount();
// The popup's localised text; null without a popup or without a text.
const char16_t* GetActivePopupText();
// Whether the hint may be shown now: a popup is current, the game is single
// player, no recording plays back, and the moment is quiet (no kill cam
// showing, the mission not over) unless the popup is always displayed.
bool HintMayShow();
// Below the hardest difficulty always; at it only when the current level's
// campaign record has bit 0 of its flags set (or the level has no record).
bool HintsAllowedAtDifficulty();
// The console's own popup (Hint.Show): made current with that text and those
// images.
void ShowConsoleHint(uint32_t text_key, const uint32_t (&images)[3]);
// The level's reset: no popup is current, the console's popup goes.
void ResetActivePopups();
