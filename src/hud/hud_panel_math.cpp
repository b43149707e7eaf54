/*
 * Holds the HUD's stateless arithmetic: results depend only on the arguments, and whatever must
 * last between frames (spring speed, shown name, fade) lives with the caller and is updated
 * through pointers. The time-based steps take the elapsed seconds, so they are meant to run once
 * per frame with that frame's time.
 */
#include "hud/hud_panel_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

int32_t ProjectViewPointToScreenEdge(float right, float up, float forward, float horizontal_scale,
                                     float vertical_scale, float width, float height, float out[2]) {
  constexpr float kEdge = 0.8f;
  // The negated test also sends a NaN forward to the behind case, and the fixed depth of 0.1
  // avoids dividing by zero or a negative number, which would mirror the direction.
  const bool behind = !(forward >= 0.1f);
  const float depth = behind ? 0.1f : forward;
  float v = vertical_scale * up / depth;
  float h = horizontal_scale * right / depth;
  if (!std::isfinite(v) || !std::isfinite(h)) v = 0.0f, h = 0.0f;
  int32_t side = 4;
  if (std::fabs(v) > kEdge) {
    const float k = kEdge / std::fabs(v);
    h = h * k;
    v = v * k;
    side = v > 0.0f ? 0 : 2;
  }
  // Runs after the vertical pull, so the horizontal side wins when both are exceeded. For h 1.6
  // and v 1.0 the first step gives 1.28 and 0.8 (side 0), this one 0.8 and 0.5 (side 1).
  if (std::fabs(h) > kEdge) {
    const float k = kEdge / std::fabs(h);
    h = h * k;
    v = v * k;
    side = h > 0.0f ? 1 : 3;
  }
  if (behind && side == 4) {
    // Inside the rectangle although behind: out to the nearer edge along
    // the point's own direction.
    const float larger = std::max(std::fabs(h), std::fabs(v));
    if (larger <= 0.0f) {
      h = 0.0f;
      v = -kEdge;
      side = 2;
    } else {
      const float k = kEdge / larger;
      h = h * k;
      v = v * k;
      if (std::fabs(v) >= std::fabs(h)) side = v > 0.0f ? 0 : 2;
      else side = h > 0.0f ? 1 : 3;
    }
  }
  out[0] = (h + 1.0f) * width / 2.0f;
  out[1] = (1.0f - v) * height / 2.0f;
  return side;
}

int32_t AmmoPercent(int32_t count, int32_t maximum) {
  if (maximum <= 0) return 0;
  if (count >= maximum) return 100;
  // Half the maximum rounds to nearest: 2 of 3 gives 201 / 3 = 67. The 64-bit product cannot
  // overflow, and a negative count ends at 0.
  const int64_t percent = (int64_t{count} * 100 + maximum / 2) / maximum;
  return static_cast<int32_t>(std::clamp<int64_t>(percent, 0, 100));
}

void CriticallyDampedStep(float* value, float* speed, float target, float rate, float seconds, float snap) {
  const float a = rate * seconds;
  const float a2 = a * a;
  const float a3 = a2 * a;
  // Approximates exp(-a); a of 1 gives about 0.368. From value 10 at rest towards 0, that step
  // leaves about 7.37.
  const float k = 1.0f / (1.0f + a + 0.48f * a2 + 0.235f * a3);
  const float d = *value - target;
  const float m = (*speed + rate * d) * seconds;
  *speed = (*speed - rate * m) * k;
  *value = target + (d + m) * k;
  if (std::fabs(*value - target) <= snap) {
    *value = target;
    *speed = 0.0f;
  }
}

void StepTeamNameFade(uint32_t current, uint32_t* displayed, float* fade, float seconds, float fade_out,
                      float fade_up) {
  if (*displayed == 0) *displayed = current;
  if (*displayed != current) {
    if (*fade > 0.0f) *fade -= fade_out != 0.0f ? seconds / fade_out : 1.0f;
    if (*fade <= 0.0f) {
      *fade = 0.0f;
      *displayed = current;
    }
  }
  // Not an else: on the call that swaps the name the fade already starts to rise from 0.
  if (*displayed == current) *fade += fade_up != 0.0f ? seconds / fade_up : 1.0f;
  *fade = std::clamp(*fade, 0.0f, 1.0f);
}

uint32_t PulseColour(float t, uint32_t a, uint32_t b) {
  // A whole t gives b and a half gives a.
  const float mix = (std::cos(2.0f * std::numbers::pi_v<float> * t) + 1.0f) / 2.0f;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = static_cast<float>((a >> shift) & 0xFFu);
    const float cb = static_cast<float>((b >> shift) & 0xFFu);
    const float c = std::clamp(ca + (cb - ca) * mix, 0.0f, 255.0f);
    out |= static_cast<uint32_t>(c) << shift;
  }
  return out;
}

float FadeFlashStrength(float strength, float seconds) {
  const float s = std::clamp(strength, 0.0f, 40.0f) - 40.0f * seconds;
  return std::max(s, 0.0f);
}
