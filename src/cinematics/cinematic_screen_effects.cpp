// The letterbox, the cinematic fade and the manager's hold on the
// renderer's screen fade.
#include "app/level/level_start.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/time/clock.h"
#include "hud/hud_controller.h"
#include "render/renderer.h"
#include "render/screen_fade.h"
#include "script/script_manager.h"

namespace {
// The height of a fully open bar, in the units of the screen extents. It does not grow with the
// screen.
constexpr float kLetterboxBarHeight = 50.0f;
constexpr float kFirstLetterboxSeconds = 5.0f;
constexpr float kScreenFadeSeconds = 1.0f;
constexpr uint32_t kMissionEndColour = 0xFF5096B4u;  // alpha, red, green, blue

bool MissionOver() { return CScriptManager::Get().endedFlag != 0; }

// Only the low eight bits survive: 255 gives 0xFF000000, but 256 would wrap to fully transparent.
// Callers keep the value within 0 to 255.
uint32_t BlackWithAlpha(int32_t alpha) { return (static_cast<uint32_t>(alpha) & 0xFFu) << 24; }
}  // namespace

// Sets only the direction of the letterbox; UpdateOverlayBlend moves the bars. The renderer's
// screen fade, the cinematic_running flag and the HUD are switched along with it.
void CCinematicManager::SetOverlay(bool on) {
  CScreenFade& fade = CScreenFade::Get();
  if (on) {
    letterbox_rate = 1.0f;
    if (MissionOver()) {
      // Each cast keeps the lowest byte after the shift, so 0xFF5096B4 gives red 80, green 150 and
      // blue 180.
      fade.red = static_cast<uint8_t>(kMissionEndColour >> 16);
      fade.green = static_cast<uint8_t>(kMissionEndColour >> 8);
      fade.blue = static_cast<uint8_t>(kMissionEndColour);
      fade.FadeTo(255.0f, kScreenFadeSeconds);
    } else {
      fade.red = fade.green = fade.blue = 0;
      fade.FadeTo(0.0f, kScreenFadeSeconds);
    }
  } else {
    // Once the mission is over the letterbox stays.
    if (MissionOver()) return;
    letterbox_rate = -1.0f;
    if (fade.active) fade.FadeTo(0.0f, kScreenFadeSeconds);
  }
  // A close after the mission's end has returned above, so the flag and the HUD keep their state
  // then.
  cinematic_running = on ? 1 : 0;
  LOG_INFO("cinematics", "letterbox %s", on ? "opens, the HUD hidden" : "closes");
  HideHUDForCinematic(on);
}

void CCinematicManager::UpdateOverlayBlend(float dt) {
  TraceCall("CCinematicManager::UpdateOverlayBlend");
  CClock& clock = CClock::GetGameClock();
  // Dividing by the clock's scale keeps the bars at their usual speed in slow motion: a step of
  // 0.005 at scale 0.25 counts as 0.02. A scale of 0 leaves the step as it is.
  if (clock.GetScale() > 0.0f) dt = dt / clock.GetScale();
  if (first_letterbox && letterbox_rate > 0.0f && clock.GetTotalSeconds() < kFirstLetterboxSeconds) {
    // The enlarged step carries the blend past 1 in one update: 0.016 becomes 16, which the clamp
    // below cuts to 1.
    dt = dt * 1000.0f;
    first_letterbox = false;
  }
  letterbox_blend = letterbox_blend + dt * letterbox_rate;
  if (letterbox_blend > 1.0f) {
    letterbox_blend = 1.0f;
    // A rate of 0 with a blend above 0 means fully open, which OverlayShownOrFadingIn counts as
    // shown.
    letterbox_rate = 0.0f;
  } else if (letterbox_blend < 0.0f) {
    letterbox_blend = 0.0f;
    letterbox_rate = 0.0f;
  }
}

void CCinematicManager::UpdateFade(float dt) {
  TraceCall("CCinematicManager::UpdateFade");
  // While a hold runs, neither the tint time nor the fade moves. From a count of 3, two updates
  // keep the black and the third clears it at once, without a ramp.
  if (fade_hold_frames >= 1) {
    if (--fade_hold_frames == 0) {
      fade_value = 0.0f;
      fade_rate = 0.0f;
    }
    return;
  }
  if (tint_on) {
    tint_time -= dt;
    if (tint_time <= 0.0f) tint_on = 0;
  }
  // Despite its name, fade_rate is the signed number of seconds for a full change from 0 to 1.
  // With 2.0 and a step of 0.5 the value rises by 0.25; a negative rate lowers it. Zero means no
  // movement and must not reach the division.
  if (fade_rate != 0.0f) fade_value = fade_value + dt / fade_rate;
  if (fade_value > 1.0f) {
    fade_value = 1.0f;
    fade_rate = 0.0f;
  } else if (fade_value < 0.0f) {
    fade_value = 0.0f;
    fade_rate = 0.0f;
  }
}

void CCinematicManager::SetScreenHalfExtents(float half_width, float half_height) {
  screen_half_width_ = half_width;
  screen_half_height_ = half_height;
}

namespace {
void ScreenHalfExtents(float set_w, float set_h, float* w, float* h) {
  // Both extents must be positive to replace the renderer's size.
  if (set_w > 0.0f && set_h > 0.0f) {
    *w = set_w;
    *h = set_h;
    return;
  }
  CRenderer* renderer = GetRenderer();
  // Without a renderer, or when it reports no size, a 640 by 480 screen is assumed, giving half
  // extents of 320 and 240.
  const float width = renderer != nullptr && renderer->ScreenWidth() > 0 ? static_cast<float>(renderer->ScreenWidth()) : 640.0f;
  const float height =
      renderer != nullptr && renderer->ScreenHeight() > 0 ? static_cast<float>(renderer->ScreenHeight()) : 480.0f;
  *w = width * 0.5f;
  *h = height * 0.5f;
}
}  // namespace

// Blend drives both height and opacity. At 0.5 on a screen 480 high, the bars are 25 high with
// alpha 127, and the lower one starts at 455.
int LetterboxQuads(float blend, float half_width, float half_height, CinematicQuad out[2]) {
  if (blend == 0.0f) return 0;
  const uint32_t colour = BlackWithAlpha(static_cast<int32_t>(blend * 255.0f));
  const float bar = blend * kLetterboxBarHeight;
  out[0] = CinematicQuad{0.0f, 0.0f, half_width * 2.0f, bar, colour};
  out[1] = CinematicQuad{0.0f, half_height * 2.0f - bar, half_width * 2.0f, bar, colour};
  return 2;
}

int FadeQuads(float fade_value, bool tint_on, uint8_t tint_alpha, float half_width, float half_height,
              CinematicQuad out[1]) {
  if (fade_value == 0.0f && !tint_on) return 0;
  // A running tint replaces the fade's alpha, even when the fade is fully black.
  const uint32_t colour = BlackWithAlpha(tint_on ? tint_alpha : static_cast<int32_t>(fade_value * 255.0f));
  out[0] = CinematicQuad{0.0f, 0.0f, half_width * 2.0f, half_height * 2.0f, colour};
  return 1;
}

namespace {
void DrawQuads(const CinematicQuad* quads, int count) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  for (int i = 0; i < count; ++i)
    renderer->DrawScreenQuad(quads[i].x, quads[i].y, quads[i].width, quads[i].height, &quads[i].colour);
}
}  // namespace

void CCinematicManager::DrawFade(const VornCamera*) {
  TraceCall("CCinematicManager::DrawFade");
  float half_w = 0.0f, half_h = 0.0f;
  ScreenHalfExtents(screen_half_width_, screen_half_height_, &half_w, &half_h);
  CinematicQuad quad[1];
  // The quad is filled while the arguments are evaluated, before DrawQuads reads it. A count of 0
  // leaves it unset and undrawn.
  DrawQuads(quad, FadeQuads(fade_value, tint_on != 0, tint_alpha, half_w, half_h, quad));
}

void CCinematicManager::DrawLetterbox(const VornCamera*) {
  TraceCall("CCinematicManager::DrawLetterbox");
  float half_w = 0.0f, half_h = 0.0f;
  ScreenHalfExtents(screen_half_width_, screen_half_height_, &half_w, &half_h);
  CinematicQuad quads[2];
  DrawQuads(quads, LetterboxQuads(letterbox_blend, half_w, half_h, quads));
}

void CCinematicManager::SetFadeValue(float value) {
  // Written as a negated range test so that a NaN is refused too.
  if (!(value >= 0.0f && value <= 1.0f)) return;
  fade_value = value;
  fade_rate = 0.0f;
}

// Zero would mean no fade, so a duration of zero or less becomes a tiny one that normally finishes
// on the next update. The fade goes on from the current value: from 0.5, a two-second fade takes
// one second.
void CCinematicManager::FadeToBlack(float seconds) { fade_rate = seconds > 0.0f ? seconds : 0.0001f; }

void CCinematicManager::FadeFromBlack(float seconds) { fade_rate = seconds > 0.0f ? -seconds : -0.0001f; }

void CCinematicManager::HoldBlack() {
  fade_value = 1.0f;
  fade_rate = 0.0f;
  fade_hold_frames = 3;
}

void CCinematicManager::StartTint(float seconds, uint8_t alpha) {
  tint_on = 1;
  tint_time = seconds;
  tint_alpha = alpha;
}

// The letterbox keeps moving during a black hold, which stops only UpdateFade.
void CCinematicManager::UpdateScreenEffects(float dt) {
  UpdateFade(dt);
  UpdateOverlayBlend(dt);
}

void CCinematicManager::DrawScreenEffects(const VornCamera* camera) {
  DrawFade(camera);
  DrawLetterbox(camera);
}

// Unlike SetOverlay(false), this leaves cinematic_running and the HUD alone and closes even after
// the mission's end.
void CCinematicManager::CloseOverlay(bool smoothly) {
  CScreenFade& fade = CScreenFade::Get();
  if (!smoothly) {
    letterbox_blend = 0.0f;
    fade.active = 0;
    return;
  }
  letterbox_rate = -1.0f;
  if (fade.active) fade.FadeTo(0.0f, kScreenFadeSeconds);
}

void CCinematicManager::StopScreenFade() { CScreenFade::Get().active = 0; }

void CCinematicManager::FadeToMissionEndColour() {
  CScreenFade& fade = CScreenFade::Get();
  fade.red = static_cast<uint8_t>(kMissionEndColour >> 16);
  fade.green = static_cast<uint8_t>(kMissionEndColour >> 8);
  fade.blue = static_cast<uint8_t>(kMissionEndColour);
  fade.FadeTo(255.0f, kScreenFadeSeconds);
}
