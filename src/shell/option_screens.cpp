/*
 * Runs the sound, video and controller option widgets. At start-up it registers update and
 * visibility callbacks under hashed names; the UI then calls them with a widget and its focus.
 * Slider callbacks pass through UpdateSlider, which turns buttons or the mouse into a value from 0
 * to 1 and moves the knob, while toggle callbacks act on a press only when focused. Both kinds
 * change the shared current options directly. The reset functions restore those same options and
 * bring sound, video and rumble into line.
 */
#include "shell/option_screens.h"

#include <algorithm>

#include "core/debug/log.h"
#include "core/locale/language.h"
#include "core/text/crc_string.h"
#include "input/input_map_table.h"
#include "input/controller_rumble.h"
#include "render/renderer.h"
#include "shell/menu_flow.h"
#include "shell/shell_flow.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "ui/button_latches.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"

namespace {

// Its address, not its value, marks the registrations made here.
unsigned char g_option_screens_token;
// The knob travels from 15 to 113 on this 128-unit track, a margin at each end.
constexpr float kTrack = 128.0f;
constexpr float kTrackMargin = 15.0f;

void SetPendingCue(uint32_t cue) {
  if (CMenuSounds* menu = CMenuSounds::Get()) menu->pending_cue = cue;
}

// The field pointer lets one routine serve the four volumes. Options are applied only when the
// value changed, but the cue is requested on every focused call, moved or not.
void VolumeSlider(CUIWidget* knob, bool focused, float AudioOptions::*field, uint32_t cue) {
  AudioOptions& audio = CurrentAudioOptions();
  const float value = UpdateSlider(knob, audio.*field, focused);
  if (focused && value != audio.*field) {
    audio.*field = value;
    ApplyAudioOptions(audio);
  }
  if (focused) SetPendingCue(cue);
}

// Focus is tested first, so an unfocused widget does not take a press meant for another.
bool Toggled(bool focused) { return focused && CShellFlowBase::TakeEither(kMenuAction, kMenuStart); }

void ShowBrightness(const VideoOptions& video) {
  GammaState& gamma = GetGammaState();
  // Capped because the gamma field holds a single byte; a larger word would wrap around.
  gamma.high = static_cast<uint8_t>(std::min<uint32_t>(video.brightness, 255));
  gamma.dirty = 1;
}

ControllerOptions ControllerFromWord(uint32_t word) {
  ControllerOptions controller;
  controller.SetWord(word);
  return controller;
}

bool SubTitleVisible(uint32_t, CUIWidget*) { return CurrentVideoOptions().subtitles != 0; }
// Both the setting and the permission must hold, so a stored 1 still shows as off where gore is
// not allowed.
bool GoreVisible(uint32_t, CUIWidget*) { return CurrentVideoOptions().gore != 0 && IsGoreAllowed(); }
bool GoreOptionVisible(uint32_t, CUIWidget*) { return CShellState::Get().IsActive() && IsGoreAllowed(); }
// In languages other than English this reports true whatever the stored setting is.
bool ProfanityVisible(uint32_t, CUIWidget*) {
  return GetLanguage() != kLanguageEnglish || CurrentAudioOptions().profanityFilter != 0;
}
bool VibrateVisible(uint32_t, CUIWidget*) { return ControllerFromWord(CurrentControllerSettings()).vibration != 0; }
bool ToggleABVisible(uint32_t, CUIWidget*) { return ControllerFromWord(CurrentControllerSettings()).abToggle != 0; }

void RegisterUpdate(const char* name, UIUpdateCallback callback) {
  RegisterUICallback(kUIKindUpdate, &g_option_screens_token, CrcString(0, name), CUIValue(callback));
}
void RegisterVisible(const char* name, UIVisibleCallback callback) {
  RegisterUICallback(kUIKindVisible, &g_option_screens_token, CrcString(0, name), CUIValue(callback));
}

bool RegisterOptionNames() {
  RegisterUpdate("SoundSliderUpdate", &SoundSliderUpdate);
  RegisterUpdate("MusicSliderUpdate", &MusicSliderUpdate);
  RegisterUpdate("VoiceSliderUpdate", &VoiceSliderUpdate);
  RegisterUpdate("MoviesSliderUpdate", &MoviesSliderUpdate);
  RegisterUpdate("BrightnessSliderUpdate", &BrightnessSliderUpdate);
  RegisterUpdate("SubTitlesUpdate", &SubTitlesUpdate);
  RegisterUpdate("GoreUpdate", &GoreUpdate);
  RegisterUpdate("ProfanityUpdate", &ProfanityUpdate);
  RegisterUpdate("VibrateUpdate", &VibrateUpdate);
  RegisterUpdate("ToggleABUpdate", &ToggleABUpdate);
  RegisterVisible("SubTitleVisible", &SubTitleVisible);
  RegisterVisible("GoreVisible", &GoreVisible);
  RegisterVisible("GoreOptionVisible", &GoreOptionVisible);
  RegisterVisible("ProfanityVisible", &ProfanityVisible);
  RegisterVisible("VibrateVisible", &VibrateVisible);
  RegisterVisible("ToggleABVisible", &ToggleABVisible);
  return true;
}

// Initialising this constant is what runs the registration, during static initialisation; the
// value itself is not read.
[[maybe_unused]] const bool g_option_screens_registered = RegisterOptionNames();

}  // namespace

// The buttons take priority over the mouse. `left` and `right` are the track's screen edges, in
// the same units as the pointer position.
float UpdateSliderInput(float left, float right, float value) {
  float step = 0.0f;
  bool dragged = false;
  if (LatchButtonPress(kMenuLeft)) {
    step = -0.1f;
  } else if (LatchButtonPress(kMenuRight)) {
    step = 0.1f;
  } else {
    CButtonLatches* latches = CButtonLatches::Get();
    // Both latches are read before either is tested, so a press on one does not leave the other
    // unread.
    const bool held = LatchButtonPress(kMenuMouseLeftDown);
    const bool clicked = LatchButtonPress(kMenuMouseClick);
    if ((held || clicked) && latches != nullptr) {
      uint32_t px = 0;
      uint32_t py = 0;
      latches->GetPosition(&px, &py);
      const float x = static_cast<float>(px);
      float width = 640.0f;
      float height = 480.0f;
      UIScreenSize(&width, &height);
      // The factor is 1/640, which scales the margin with the screen: 15 at a width of 640, 30 at
      // 1280.
      const float margin = width * 0.0015625f * kTrackMargin;
      if (x >= left && x <= right) {
        // A click steps by a tenth in the end margins and does nothing between them; holding the
        // button sets the value directly between the margins.
        if (clicked) {
          if (x > right - margin) step = 0.1f;
          if (x < left + margin) step = -0.1f;
        } else if (x > left + margin && x < right - margin) {
          // With edges 100 and 228 and a margin of 15, the pointer at 164 gives 1 - (213 - 164) /
          // 98 = 0.5.
          value = 1.0f - (right - margin - x) / (right - left - 2.0f * margin);
          dragged = true;
        }
      }
    }
  }
  // Without input the value comes back untouched, so callers can compare it for equality. A step
  // past an end is clamped: 0.95 plus 0.1 gives 1.
  if (step == 0.0f && !dragged) return value;
  return std::clamp(value + step, 0.0f, 1.0f);
}

float UpdateSlider(CUIWidget* knob, float value, bool focused) {
  if (knob == nullptr) return value;
  if (focused) {
    const CUIWidget* holder = CUIWidget::GetChild(knob->Parent(), 0);
    CUIWidget* track = CUIWidget::GetChild(holder, 0);
    // The bounds start inside out. If there is no track they stay so, no pointer position lies
    // between them, and only the buttons can move the slider.
    Vector3 low{10000000.0f, 10000000.0f, 10000000.0f};
    Vector3 high{-10000000.0f, -10000000.0f, -10000000.0f};
    if (track != nullptr) track->GrowScreenBounds(low, high);
    value = UpdateSliderInput(low.x, high.x, value);
  }
  // Runs without focus too, so the knob always follows the stored value: 0 lands at 15, 0.5 at 64
  // and 1 at 113.
  knob->SetPosition((kTrack - 2.0f * kTrackMargin) * value + kTrackMargin, 0.0f, 0.0f);
  return value;
}

// The slider runs against the stored word: 250 becomes 1.0 and shows as 0, while 125 or less
// becomes 0.5 and shows as 1.
float BrightnessToSlider(uint32_t brightness) {
  const float b = std::clamp(static_cast<float>(brightness) * 0.004f, 0.5f, 1.0f);
  return 1.0f - (b - 0.5f) * 2.0f;
}

void SetBrightness(VideoOptions& video, float fraction) {
  const float f = std::clamp(fraction, 0.5f, 1.0f);
  // Words lie between 125 and 250, with fractions cut off: 0.75 gives 187. An unchanged word
  // returns early, leaving the gamma state alone.
  const uint32_t word = static_cast<uint32_t>(f * 250.0f);
  if (word == video.brightness) return;
  video.brightness = word;
  ShowBrightness(video);
  LOG_INFO(logcat::kUI, "brightness %u", word);
}

// Only fills in the two records passed to it; applying them is left to the caller, unlike in the
// reset functions below.
void ApplyLanguageDefaults(AudioOptions& audio, VideoOptions& video) {
  audio.profanityFilter = GetProfanityDefault() ? 1 : 0;
  video.subtitles = GetSubtitlesDefault() ? 1 : 0;
  video.gore = IsGoreAllowed() ? 1 : 0;
}

void ResetAudioOptions() {
  AudioOptions& audio = CurrentAudioOptions();
  audio.effectsVolume = audio.musicVolume = audio.voiceVolume = audio.movieVolume = 1.0f;
  audio.voiceThroughSpeakers = 0;
  audio.profanityFilter = GetProfanityDefault() ? 1 : 0;
  ApplyAudioOptions(audio);
}

void ResetVideoOptions() {
  VideoOptions& video = CurrentVideoOptions();
  // The general defaults go in first, so that the language's own subtitle and gore values below
  // are not overwritten.
  video.SetDefaults();
  video.subtitles = GetSubtitlesDefault() ? 1 : 0;
  video.gore = IsGoreAllowed() ? 1 : 0;
  ApplyVideoOptions(video);
}

void ResetControllerOptions() {
  // Vibration lives in the settings word, in VibrationFlag and in the rumble object; all three are
  // set together here, as in VibrateUpdate.
  CurrentControllerSettings() = ControllerOptions().Word();
  VibrationFlag = 1;
  CControllerRumble::Get().SetVibrationEnabled(true);
}

void SoundSliderUpdate(uint32_t, CUIWidget* widget, bool focused, uint32_t) {
  VolumeSlider(widget, focused, &AudioOptions::effectsVolume, 6);
}
void MusicSliderUpdate(uint32_t, CUIWidget* widget, bool focused, uint32_t) {
  VolumeSlider(widget, focused, &AudioOptions::musicVolume, 5);
}
void VoiceSliderUpdate(uint32_t, CUIWidget* widget, bool focused, uint32_t) {
  VolumeSlider(widget, focused, &AudioOptions::voiceVolume, 4);
}
void MoviesSliderUpdate(uint32_t, CUIWidget* widget, bool focused, uint32_t) {
  VolumeSlider(widget, focused, &AudioOptions::movieVolume, 3);
}

void BrightnessSliderUpdate(uint32_t, CUIWidget* widget, bool focused, uint32_t) {
  VideoOptions& video = CurrentVideoOptions();
  const float shown = BrightnessToSlider(video.brightness);
  const float moved = UpdateSlider(widget, shown, focused);
  // Turns the slider back into a fraction from 0.5 to 1: a slider at 0.5 gives 0.75. Without focus
  // the stored brightness is not written.
  if (focused) SetBrightness(video, (1.0f - moved) * 0.5f + 0.5f);
}

void SubTitlesUpdate(uint32_t, CUIWidget*, bool focused, uint32_t) {
  if (!Toggled(focused)) return;
  VideoOptions& video = CurrentVideoOptions();
  video.subtitles = video.subtitles != 0 ? 0 : 1;
  ApplyVideoOptions(video);
}

void GoreUpdate(uint32_t, CUIWidget*, bool focused, uint32_t) {
  if (!Toggled(focused)) return;
  VideoOptions& video = CurrentVideoOptions();
  // Flips what GoreVisible reports rather than the bare field, so where gore is not allowed a
  // press stores 1.
  video.gore = video.gore != 0 && IsGoreAllowed() ? 0 : 1;
  ApplyVideoOptions(video);
}

void ProfanityUpdate(uint32_t, CUIWidget*, bool focused, uint32_t) {
  if (!Toggled(focused)) return;
  AudioOptions& audio = CurrentAudioOptions();
  // Also starts from the reported state: other languages show the filter as on, so a press stores
  // 0; in English the field simply flips.
  audio.profanityFilter = GetLanguage() == kLanguageEnglish && audio.profanityFilter == 0 ? 1 : 0;
  ApplyAudioOptions(audio);
}

void VibrateUpdate(uint32_t, CUIWidget*, bool focused, uint32_t) {
  if (!Toggled(focused)) return;
  ControllerOptions controller = ControllerFromWord(CurrentControllerSettings());
  controller.vibration = controller.vibration != 0 ? 0 : 1;
  CurrentControllerSettings() = controller.Word();
  VibrationFlag = controller.vibration;
  LOG_INFO(logcat::kUI, "controller vibration %s", controller.vibration != 0 ? "on" : "off");
  CControllerRumble& rumble = CControllerRumble::Get();
  // Must come before the test rumble, which is played only when vibration has just been turned on.
  rumble.SetVibrationEnabled(controller.vibration != 0);
  if (controller.vibration == 1) {
    // The test rumble plays even inside the options menu, which otherwise
    // forbids rumble.
    const bool allowed = rumble.rumble_allowed != 0;
    rumble.SetRumbleAllowed(true);
    rumble.Play(0.6f, 0.75f, 0.6f, 0.75f);
    // Puts the earlier permission back, so the test does not leave rumble allowed for the rest of
    // the menu.
    rumble.SetRumbleAllowed(allowed);
  }
}

void ToggleABUpdate(uint32_t, CUIWidget*, bool focused, uint32_t) {
  // Reacts to left or right instead of the action buttons that the other toggles use; either
  // direction flips the setting.
  if (!focused || !CShellFlowBase::TakeEither(kMenuLeft, kMenuRight)) return;
  ControllerOptions controller = ControllerFromWord(CurrentControllerSettings());
  CControllerRumble::Get().SetVibrationEnabled(controller.vibration != 0);
  controller.abToggle = controller.abToggle != 0 ? 0 : 1;
  CurrentControllerSettings() = controller.Word();
  LOG_INFO(logcat::kUI, "controller A and B %s", controller.abToggle != 0 ? "swapped" : "as printed");
}
