#pragma once
// The options screens' named callbacks: the volume and brightness sliders,
// the subtitle, gore, profanity, vibration and A/B toggles with their check
// marks, and the resets of the three option records.
#include <cstdint>

#include "foundation/profile/profile_record.h"

class CUIWidget;

// One slider step from this frame's presses: "MENU_LEFT" -0.1, "MENU_RIGHT"
// +0.1, or the pointer on the track (left, right in screen units); the
// result clamped to 0 to 1.
float UpdateSliderInput(float left, float right, float value);
// The knob at x = (128 - 2 x 15) x value + 15 in its parent; while focused
// the value follows the track (the first child of the first child of the
// knob's parent).
float UpdateSlider(CUIWidget* knob, float value, bool focused);
// The brightness word shown as a slider position: 250 at 0, 125 at 1.
float BrightnessToSlider(uint32_t brightness);
// Stores trunc(clamp(f, 0.5, 1) x 250) when it differs and hands it to the
// gamma ramp.
void SetBrightness(VideoOptions& video, float fraction);

void ResetAudioOptions();
void ResetVideoOptions();
void ResetControllerOptions();
// The current records' language-dependent defaults (profanity, subtitles,
// gore) from the language chosen.
void ApplyLanguageDefaults(AudioOptions& audio, VideoOptions& video);

void SoundSliderUpdate(uint32_t, CUIWidget* widget, bool focused, uint32_t);
void MusicSliderUpdate(uint32_t, CUIWidget* widget, bool focused, uint32_t);
void VoiceSliderUpdate(uint32_t, CUIWidget* widget, bool focused, uint32_t);
void MoviesSliderUpdate(uint32_t, CUIWidget* widget, bool focused, uint32_t);
void BrightnessSliderUpdate(uint32_t, CUIWidget* widget, bool focused, uint32_t);
void SubTitlesUpdate(uint32_t, CUIWidget* widget, bool focused, uint32_t);
void GoreUpdate(uint32_t, CUIWidget* widget, bool focused, uint32_t);
void ProfanityUpdate(uint32_t, CUIWidget* widget, bool focused, uint32_t);
void VibrateUpdate(uint32_t, CUIWidget* widget, bool focused, uint32_t);
void ToggleABUpdate(uint32_t, CUIWidget* widget, bool focused, uint32_t);
