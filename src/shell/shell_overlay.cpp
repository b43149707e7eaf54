/*
 * Keeps and draws the layer above the front end and the running level: notice icons, a sliding
 * sign-in status line, the two dark bars of a level and the front end's spoken subtitles.
 * Everything shares the one ShellOverlayState. The banner setters rewrite its texts in place, and
 * PublishStatusTexts binds those texts to their widget names. UpdateShellOverlay moves the bars
 * and the line and records which icons show; DrawShellOverlay paints from those values, so it
 * shows what the last update left. BuildShellOverlay has to come first, as it sets the start
 * position and publishes the texts.
 */
#include "shell/shell_overlay.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "core/debug/log.h"
#include "core/locale/language.h"
#include "core/locale/format_wide_string.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "online/online_manager.h"
#include "render/font.h"
#include "hud/text_panel.h"
#include "render/frame_canvas.h"
#include "shell/legend_bar.h"
#include "shell/shell_data.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_manager.h"

namespace {

constexpr const char* kStatusFont = "BookAntiguaBold12";
constexpr uint32_t kBannerNameChars = 16;
// Units per millisecond.
constexpr float kStatusSpeed = 0.03f;
constexpr float kStatusY = 300.0f;
constexpr float kFrontEndIconY = 50.0f;
constexpr float kLevelIconX = 568.0f;
constexpr float kIconSize = 16.0f;
constexpr uint32_t kOverlayLoadingScreen = 58;
// Indexed by ShellNoticeIcon, as are the colours below, so both tables must follow the order of
// that enumeration.
constexpr const char* kIconNames[kNoticeIconCount] = {"friend-request", "game-invitation", "someone-talking",
                                                      "friend-message"};
constexpr uint32_t kIconColours[kNoticeIconCount] = {0xFF40C0FFu, 0xFFFFC040u, 0xFF60FF60u, 0xFFFF6060u};

unsigned char g_overlay_token;

void CopyKeyText(char16_t* out, const char* key) {
  const char16_t* text = GetLocalizedTextByName(key);
  // A key without text gives an empty string. The limit of one less than the capacity leaves room
  // for the terminating zero.
  CopyRowText(out, ShellOverlayState::kBannerChars, text != nullptr ? text : u"", ShellOverlayState::kBannerChars - 1);
}

void PublishStatusTexts() {
  ShellOverlayState& overlay = ShellOverlay();
  CopyKeyText(overlay.not_signed_in_text, "UI.BKGD.NotSignedIn");
  // Filled only while empty, so that publishing again does not replace the passcode wording that
  // SetSignInFailedBanner may have put there.
  if (overlay.silent_text[0] == 0) CopyKeyText(overlay.silent_text, "UI.BKGD.SignInFailed");
  // The names are bound to the storage itself, so the banner setters can change a text later
  // without publishing it again.
  PublishShellText("LoggedIn", overlay.banner_text, ShellOverlayState::kBannerChars);
  PublishShellText("NotLoggedIn", overlay.not_signed_in_text, ShellOverlayState::kBannerChars);
  PublishShellText("SilentLogin", overlay.silent_text, ShellOverlayState::kBannerChars);
}

// The status shown now: 2 signed in, 1 silent, 3 not signed in, 0 nothing.
uint32_t StatusShown() {
  // The order is the precedence: being signed in hides a failed sign-in, and that hides the plain
  // not-signed-in line.
  if (LoggedInVisible(0, nullptr)) return 2;
  if (SilentVisible(0, nullptr)) return 1;
  if (NotLoggedInVisible(0, nullptr)) return 3;
  return 0;
}

const char16_t* StatusText(uint32_t status) {
  const ShellOverlayState& overlay = ShellOverlay();
  // Status 0 also ends at the not-signed-in text, so callers test for 0 before they ask.
  return status == 2 ? overlay.banner_text : status == 1 ? overlay.silent_text : overlay.not_signed_in_text;
}

void NarrowBannerText(const char16_t* text, char* out, size_t capacity) {
  size_t n = 0;
  // Stops one short of the capacity to keep room for the zero: with a capacity of 4, "abcd"
  // becomes "abc". Characters beyond ASCII turn into '?', and a null text gives an empty string.
  for (; text != nullptr && text[n] != 0 && n + 1 < capacity; ++n)
    out[n] = text[n] < 0x80 ? static_cast<char>(text[n]) : '?';
  out[n] = 0;
}

// The cue an event plays: in English with the profanity filter off, the
// cue's ".c" variant (its name followed by ".c") when the banks hold it;
// otherwise the cue itself when they hold it; else none (0).
uint32_t BackgroundEventCue(uint32_t cue_hash, bool english, bool profanity_filter, const CSoundSystem* sound) {
  if (sound == nullptr) return 0;
  // The checksum continues from the cue's own hash, which gives the hash of the name with ".c"
  // appended although the name itself is not at hand.
  const uint32_t variant = CrcString(cue_hash, ".c");
  if (english && !profanity_filter && sound->HasCue(variant)) return variant;
  return sound->HasCue(cue_hash) ? cue_hash : 0;
}

// The callback signature carries no icon, so each icon needs a wrapper of its own to be registered
// by name.
bool FriendRequestVisible(uint32_t, CUIWidget*) { return NoticeIconVisible(kIconFriendRequest); }
bool GameInviteVisible(uint32_t, CUIWidget*) { return NoticeIconVisible(kIconGameInvite); }
bool PlayerTalkingVisible(uint32_t, CUIWidget*) { return NoticeIconVisible(kIconPlayerTalking); }
bool FriendMsgVisible(uint32_t, CUIWidget*) { return NoticeIconVisible(kIconFriendMessage); }

bool RegisterOverlayNames() {
  auto visible = [](const char* name, UIVisibleCallback callback) {
    // The checksum starts from 0 because a whole name is hashed here, unlike the suffix in
    // BackgroundEventCue. All the names share one token.
    RegisterUICallback(kUIKindVisible, &g_overlay_token, CrcString(0, name), CUIValue(callback));
  };
  visible("FriendRequestVisible", &FriendRequestVisible);
  visible("GameInviteVisible", &GameInviteVisible);
  visible("PlayerTalkingVisible", &PlayerTalkingVisible);
  visible("FriendMsgVisible", &FriendMsgVisible);
  visible("LoggedInVisible", &LoggedInVisible);
  visible("NotLoggedInVisible", &NotLoggedInVisible);
  visible("SilentVisible", &SilentVisible);
  return true;
}

// Initialising this constant runs the registration during static initialisation.
[[maybe_unused]] const bool g_overlay_registered = RegisterOverlayNames();

}  // namespace

uint32_t ChooseBackgroundCue(uint32_t cue_hash, bool english, bool profanity_filter) {
  return BackgroundEventCue(cue_hash, english, profanity_filter, CSoundSystem::Get());
}

bool PlayBackgroundEvent(const AnimationEvent& event, const std::vector<BackgroundSubtitle>& subtitles) {
  // The subtitle is looked up before any sound is started: an event whose line is missing stays
  // silent altogether.
  const BackgroundSubtitle* line = FindBackgroundSubtitle(subtitles, event.subtitle_key);
  if (line == nullptr) {
    LOG_INFO(logcat::kUI, "overlay: background event at frame %d: subtitle %08X not in the bank, nothing plays",
             event.frame, event.subtitle_key);
    return false;
  }
  CSoundSystem* sound = CSoundSystem::Get();
  const uint32_t cue = ChooseBackgroundCue(event.cue_hash, GetLanguage() == kLanguageEnglish,
                                           CurrentAudioOptions().profanityFilter != 0);
  // No cue and a cue that fails to start both end as a null handle, so one branch covers them; the
  // log tells them apart by the cue being 0.
  CSoundHandle* handle = cue != 0 ? PlaySoundCueTracked(sound, SoundSource::kFrontEnd, cue) : nullptr;
  if (handle == nullptr) {
    LOG_INFO(logcat::kUI, "overlay: background event at frame %d: cue %08X %s", event.frame, event.cue_hash,
             cue == 0 ? "not in the banks, nothing plays" : "did not start");
    return false;
  }
  // The length has to be read while the handle is still held. It becomes the time the subtitle
  // stays up.
  const float seconds = handle->CueLengthSeconds();
  // A line with empty text still plays its cue, only without a subtitle.
  if (!line->text.empty())
    CTextPanel::Panel(CTextPanel::kSubtitlePanel).AddSubtitle(0, SubtitleRecord{{}, line->text}, seconds, 0);
  handle->Release();
  char text[ShellOverlayState::kBannerChars];
  // The narrow copy serves the log alone and may be cut; the panel got the full text above.
  NarrowBannerText(line->text.c_str(), text, sizeof text);
  LOG_INFO(logcat::kUI, "overlay: background event at frame %d: cue %08X%s for %.2f s, subtitle \"%s\"", event.frame,
           cue, cue != event.cue_hash ? " (its \".c\" variant)" : "", static_cast<double>(seconds), text);
  return true;
}

ShellOverlayState& ShellOverlay() {
  // Built on first use, so the state is ready for whichever caller comes first.
  static ShellOverlayState state;
  return state;
}

void BuildShellOverlay() {
  ShellOverlayState& overlay = ShellOverlay();
  overlay.visible = 0;
  overlay.built = true;
  // The line starts at the right edge of the 640 units wide screen and slides left from there.
  overlay.status_x = 640.0f;
  PublishStatusTexts();
  COnlineManager& online = COnlineManager::Get();
  // An existing sign-in gets its banner afresh. That also sets the banner state to signed in, so
  // the failure branch below is then not taken.
  if (online.IsSignedIn()) SetSignedInBanner(online.sign_in.account.name);
  if (overlay.banner_state == ShellOverlayState::kBannerSignInFailed ||
      overlay.banner_state == ShellOverlayState::kBannerPasscodeNeeded)
    SetSignInFailedBanner(true);
  // The argument means "in a level", hence the negated front-end state.
  PlaceNotificationIcons(!CShellState::Get().IsActive());
  BuildLegendBar();
}

void DestroyShellOverlay() {
  // Only the legend bar is torn down. The status texts live in static storage, so the published
  // addresses stay valid afterwards.
  DestroyLegendBar();
  ShellOverlay().built = false;
}

void ShowOverlay() {
  ShellOverlayState& overlay = ShellOverlay();
  overlay.visible = 1;
  // Each showing starts with closed bars, so in a level they slide in anew every time.
  overlay.bar_heights[0] = overlay.bar_heights[1] = 0.0f;
}

void HideOverlay() {
  ShellOverlayState& overlay = ShellOverlay();
  overlay.visible = 0;
  overlay.bar_heights[0] = overlay.bar_heights[1] = 0.0f;
}

void UpdateShellOverlay(uint32_t elapsed_ms) {
  ShellOverlayState& overlay = ShellOverlay();
  for (uint32_t i = 0; i < kNoticeIconCount; ++i) {
    const bool shown = NoticeIconVisible(static_cast<ShellNoticeIcon>(i));
    // Logged only on a change against the last update, not in every frame.
    if (shown != overlay.icon_shown[i])
      LOG_INFO(logcat::kUI, "overlay: %s icon %s at (%.0f, %.0f)", kIconNames[i], shown ? "shown" : "hidden",
               static_cast<double>(overlay.icon_x[i]), static_cast<double>(overlay.icon_y[i]));
    overlay.icon_shown[i] = shown;
  }
  const uint32_t status = StatusShown();
  // The separate flag gets the very first status logged even when it equals the initial value of
  // logged_status.
  if (!overlay.status_logged || status != overlay.logged_status) {
    char text[ShellOverlayState::kBannerChars];
    NarrowBannerText(status != 0 ? StatusText(status) : u"", text, sizeof text);
    LOG_INFO(logcat::kUI, "overlay: status line %s \"%s\"",
             status == 2 ? "signed in" : status == 1 ? "sign-in failed" : status == 3 ? "not signed in" : "empty",
             text);
    overlay.status_logged = true;
    overlay.logged_status = status;
  }
  if (CShellState::Get().IsActive()) {
    CBackgroundPlayer& background = CBackgroundPlayer::Get();
    // Kept between frames so that its storage is reused.
    static std::vector<uint32_t> fired;
    background.Advance(elapsed_ms, &fired);
    // The fired entries are indices into the block's events, so they are used up before Loop gets
    // to act on the background.
    for (uint32_t e : fired) PlayBackgroundEvent(background.Block().events[e], background.Subtitles());
    background.Loop();
    CTextPanel::Panel(CTextPanel::kSubtitlePanel).Update(static_cast<float>(elapsed_ms) / 1000.0f);
  }
  if (overlay.visible != 0) {
    const float seconds = static_cast<float>(elapsed_ms) / 1000.0f;
    if (!CShellState::Get().IsActive()) {
      // The step is the full height times the elapsed seconds, so each bar opens in one second
      // whatever its height: 250 ms add a quarter. The clamp makes it end exactly on the target,
      // which ShellOverlaySliding relies on.
      overlay.bar_heights[0] =
          std::clamp(overlay.bar_heights[0] + ShellOverlayState::kTopBarTarget * seconds, 0.0f,
                     ShellOverlayState::kTopBarTarget);
      overlay.bar_heights[1] =
          std::clamp(overlay.bar_heights[1] + ShellOverlayState::kBottomBarTarget * seconds, 0.0f,
                     ShellOverlayState::kBottomBarTarget);
    }
    // At 0.03 units per millisecond a 16 ms frame moves the line by 0.48 units. It stands still
    // while the overlay is hidden.
    overlay.status_x -= kStatusSpeed * static_cast<float>(elapsed_ms);
    // The width is stored negative, so it is also the position where the text has fully left the
    // screen: a banner 200 units wide wraps at -200, having travelled 840 units in 28 seconds.
    if (overlay.status_x <= overlay.banner_width) overlay.status_x = 640.0f;
  }
  UpdateLegendBar(elapsed_ms);
}

bool ShellOverlaySliding() {
  const ShellOverlayState& overlay = ShellOverlay();
  // Hidden overlays and the front end never count as sliding, since the bars grow only in a
  // visible overlay over a level.
  return overlay.visible != 0 && !CShellState::Get().IsActive() &&
         (overlay.bar_heights[0] < ShellOverlayState::kTopBarTarget ||
          overlay.bar_heights[1] < ShellOverlayState::kBottomBarTarget);
}

bool DrawShellOverlay(CUIDrawContext* context) {
  ShellOverlayState& overlay = ShellOverlay();
  const bool in_level = !CShellState::Get().IsActive();
  // Without a context nothing is drawn and the call only reports whether the bars have settled.
  if (context == nullptr) return !ShellOverlaySliding();
  CDebugCanvas& canvas = GetFrameCanvas();
  // The icons show even while the overlay is hidden.
  for (uint32_t i = 0; i < kNoticeIconCount; ++i)
    if (overlay.icon_shown[i]) canvas.FillRect(overlay.icon_x[i], overlay.icon_y[i], kIconSize, kIconSize, kIconColours[i]);
  if (overlay.visible == 0) return true;
  if (in_level) {
    canvas.FillRect(0.0f, 0.0f, 640.0f, overlay.bar_heights[0], 0x80000000u);
    // The bottom bar grows upwards from the lower edge: a height of 40 puts its top at 440.
    canvas.FillRect(0.0f, 480.0f - overlay.bar_heights[1], 640.0f, overlay.bar_heights[1], 0x80000000u);
    // The status line waits until both bars are fully open; false tells the caller that the
    // overlay is not complete yet.
    if (ShellOverlaySliding()) return false;
  }
  const uint32_t status = StatusShown();
  if (status != 0) {
    char text[ShellOverlayState::kBannerChars];
    NarrowBannerText(StatusText(status), text, sizeof text);
    // The status is drawn even when the font is missing, with the frame canvas in its place.
    CDebugCanvas* font = FindFontCanvas(kStatusFont);
    (font != nullptr ? *font : canvas).DrawText(overlay.status_x, kStatusY, text, 0x64FFFFFFu, 0, 0);
  }
  // The panel is drawn here under the same front-end condition under which UpdateShellOverlay
  // advances it, except on the one loading screen.
  if (!in_level && CUIManager::Get().current_screen != kOverlayLoadingScreen)
    CTextPanel::Panel(CTextPanel::kSubtitlePanel).Render();
  return true;
}

void SuppressOnlineNotifications(bool suppressed) {
  ShellOverlay().notifications_suppressed = suppressed ? 1 : 0;
}

void HideNotificationWidgets() { ShellOverlay().notification_widgets_hidden = 1; }

void PlaceNotificationIcons(bool in_level) {
  ShellOverlayState& overlay = ShellOverlay();
  for (uint32_t i = 0; i < kNoticeIconCount; ++i) {
    // The front end lines the icons up in a row, at x 100, 120, 140 and so on with y 50. A level
    // stacks them upwards at x 568, at y 310, 290, 270 and so on.
    overlay.icon_x[i] = in_level ? kLevelIconX : 100.0f + 20.0f * static_cast<float>(i);
    overlay.icon_y[i] = in_level ? 310.0f - 20.0f * static_cast<float>(i) : kFrontEndIconY;
  }
}

void ResetNotificationWidgets(bool) {
  // The background's lines end with the state they were said in.
  CTextPanel::Panel(CTextPanel::kSubtitlePanel).Clear();
  PublishStatusTexts();
  PlaceNotificationIcons(!CShellState::Get().IsActive());
  LOG_INFO(logcat::kUI, "overlay: icons placed for the %s", CShellState::Get().IsActive() ? "front end" : "level");
}

void SetSignedInBanner(const char* name) {
  ShellOverlayState& overlay = ShellOverlay();
  // Zeroed and one longer than the name limit, so a name of 16 characters or more still ends in a
  // zero.
  char16_t wide[kBannerNameChars + 1] = {};
  // Each character passes through unsigned char first; otherwise one above 0x7F could be
  // sign-extended, and 0xE9 would become 0xFFE9 instead of 0x00E9.
  for (uint32_t i = 0; name != nullptr && i < kBannerNameChars && name[i] != 0; ++i)
    wide[i] = static_cast<char16_t>(static_cast<unsigned char>(name[i]));
  const char16_t* arguments[] = {wide};
  // Without the text tables the banner is the name alone.
  constexpr uint32_t kSignedInKey = CrcStringConst("UI.BKGD.SignInSuccessful");
  const char16_t* format = HasLocalizedText(kSignedInKey) ? GetLocalizedText(kSignedInKey) : u"%1";
  FormatWideString(overlay.banner_text, ShellOverlayState::kBannerChars, format, arguments, 1);
  const CFont* font = CFontManager::Find(kStatusFont);
  // Measured after formatting, because the width belongs to the finished text. It is negated for
  // the wrap test in UpdateShellOverlay; without the font it is 0 and the line wraps at the left
  // edge.
  overlay.banner_width =
      font != nullptr ? -static_cast<float>(CFont::GetTextWidth(overlay.banner_text, font, false, -1)) : 0.0f;
  overlay.banner_state = ShellOverlayState::kBannerSignedIn;
  char text[ShellOverlayState::kBannerChars];
  NarrowBannerText(overlay.banner_text, text, sizeof text);
  LOG_INFO(logcat::kUI, "overlay: banner \"%s\" (state 2)", text);
}

void SetSignInFailedBanner(bool flag) {
  ShellOverlayState& overlay = ShellOverlay();
  const uint8_t silent = flag ? 1 : 0;
  // Clearing only lowers the silent flag. Banner state and text stay as they were.
  if (!flag) {
    overlay.silent = 0;
    return;
  }
  const bool passcode = COnlineManager::Get().sign_in.passcode_needed != 0;
  const uint32_t state = passcode ? ShellOverlayState::kBannerPasscodeNeeded : ShellOverlayState::kBannerSignInFailed;
  // Repeated calls for an unchanged failure end here, without copying the text or logging again. A
  // switch between the passcode and the plain failure changes the state and passes.
  if (overlay.silent == silent && overlay.banner_state == state) return;
  overlay.silent = silent;
  overlay.banner_state = state;
  CopyKeyText(overlay.silent_text, passcode ? "UI.BKGD.NotSignedInPwd" : "UI.BKGD.SignInFailed");
  LOG_INFO(logcat::kUI, "overlay: sign-in failed banner (state %u)", state);
}

// The banner state is left alone, so a failed sign-in raises the silent flag again at the next
// BuildShellOverlay.
void ClearSignInSilence() { ShellOverlay().silent = 0; }

bool NoticeIconVisible(ShellNoticeIcon icon) {
  const CUIManager& ui = CUIManager::Get();
  switch (icon) {
    case kIconFriendRequest:
      return (ui.option_bits & CUIManager::kOptionNoticeKind0) != 0;
    case kIconGameInvite:
      return (ui.option_bits & CUIManager::kOptionNoticeKind12) != 0;
    case kIconPlayerTalking:
      return ui.IsAnyoneTalking();
    default:
      return false;
  }
}

bool LoggedInVisible(uint32_t, CUIWidget*) { return COnlineManager::Get().IsSignedIn(); }
bool NotLoggedInVisible(uint32_t, CUIWidget*) {
  // The line needs a started front end and gives way to the failure text, so the two never show
  // together.
  return FrontEndStarted() && ShellOverlay().silent == 0 && !COnlineManager::Get().IsSignedIn();
}
bool SilentVisible(uint32_t, CUIWidget*) { return ShellOverlay().silent != 0; }
