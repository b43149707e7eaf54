#pragma once
// The front end's overlay layer: the overlay-visible flag with its two black
// bars that slide over the picture in a level (the top one to 80 units, the
// bottom one to 180, in a second), the sign-in status line that scrolls
// along the screen with its banners, the four online notification icons
// (shown even while the overlay is hidden, in the front end's row or the
// level's right-hand column), the online notifications' switch, and the
// legend bar, which the layer places, updates and draws every frame.
#include <cstdint>
#include <vector>

#include "shell/background_animation.h"

class CUIDrawContext;

// The notification icons, in the order of their columns.
enum ShellNoticeIcon : uint32_t {
  kIconFriendRequest = 0,
  kIconGameInvite = 1,
  kIconPlayerTalking = 2,
  kIconFriendMessage = 3,
  kNoticeIconCount = 4,
};

struct ShellOverlayState {
  static constexpr float kTopBarTarget = 80.0f;
  static constexpr float kBottomBarTarget = 180.0f;
  static constexpr uint32_t kBannerChars = 260;
  static constexpr float kInitialBannerWidth = -200.0f;
  // Banner states.
  static constexpr uint32_t kBannerSignInFailed = 1;
  static constexpr uint32_t kBannerSignedIn = 2;
  static constexpr uint32_t kBannerPasscodeNeeded = 4;

  uint8_t visible = 0;
  float bar_heights[2] = {0.0f, 0.0f};
  uint8_t notifications_suppressed = 0;
  uint8_t notification_widgets_hidden = 0;
  bool built = false;
  // The status line: silent while the sign-in failed banner applies.
  uint8_t silent = 0;
  uint32_t banner_state = 0;
  char16_t banner_text[kBannerChars] = {};
  char16_t not_signed_in_text[kBannerChars] = {};
  char16_t silent_text[kBannerChars] = {};
  // Minus the banner's width in the status font; 0 without the font.
  float banner_width = kInitialBannerWidth;
  float status_x = 640.0f;
  // The icons' positions (the front end's row or the level's column) and
  // what each showed at the last update.
  float icon_x[kNoticeIconCount] = {100.0f, 120.0f, 140.0f, 160.0f};
  float icon_y[kNoticeIconCount] = {40.0f, 40.0f, 40.0f, 40.0f};
  bool icon_shown[kNoticeIconCount] = {};
  bool status_logged = false;
  uint32_t logged_status = 0;
};
ShellOverlayState& ShellOverlay();

// The menus' start: the layer and the legend bar built; overlay off; the
// status texts published and the banner set again from the sign-in state.
void BuildShellOverlay();
// The menus' shutdown: the layer's widgets, the legend bar among them, go.
void DestroyShellOverlay();
// Overlay on: visible, and the bars slide in again from 0.
void ShowOverlay();
// Overlay off: hidden, bars at 0.
void HideOverlay();
// Once a frame: the icons' states, then (overlay visible) the bars slide and
// the status line scrolls; the legends are placed and updated.
void UpdateShellOverlay(uint32_t elapsed_ms);
// Draws the layer; false while its bars are still sliding in during a
// level (the pages are then not drawn).
bool DrawShellOverlay(CUIDrawContext* context);
// Whether the layer's bars are still sliding in during a level, so that its
// pages are not drawn yet.
bool ShellOverlaySliding();
// The online notifications' switch and the notification widgets.
void SuppressOnlineNotifications(bool suppressed);
void HideNotificationWidgets();
// Moves the icons to the front end's row (y 50 from x 100 in steps of 20)
// or, in a level, to the right-hand column (x 568 from y 310 up in steps of
// 20).
void PlaceNotificationIcons(bool in_level);

// The background's timed line: found in the bank's subtitle table, its cue
// (ChooseBackgroundCue) plays and its subtitle shows for the cue's length;
// false when the subtitle or the cue is missing and nothing plays.
bool PlayBackgroundEvent(const AnimationEvent& event, const std::vector<BackgroundSubtitle>& subtitles);
// The cue an event of `cue_hash` plays with the banks loaded now: its ".c"
// variant in English with the profanity filter off, when it exists; else
// the cue itself when it exists; else 0.
uint32_t ChooseBackgroundCue(uint32_t cue_hash, bool english, bool profanity_filter);

// The banners. Signed in: "UI.BKGD.SignInSuccessful" with the account's
// name (16 characters at most), state 2. Sign-in failed: the silent byte
// takes `flag`; with it set, state 1 and "UI.BKGD.SignInFailed", or state 4
// and "UI.BKGD.NotSignedInPwd" while the service asked for the passcode.
void SetSignedInBanner(const char* name);
void SetSignInFailedBanner(bool flag);
// The sign-in wait ends the failed banner's silence.
void ClearSignInSilence();
// The predicates of the icons and the status line.
bool NoticeIconVisible(ShellNoticeIcon icon);
bool LoggedInVisible(uint32_t, class CUIWidget*);
bool NotLoggedInVisible(uint32_t, class CUIWidget*);
bool SilentVisible(uint32_t, class CUIWidget*);
