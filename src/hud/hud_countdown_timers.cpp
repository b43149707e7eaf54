#include "hud/hud_countdown_timers.h"

#include <cmath>

float* HUDCountdownTimers() {
  static float timers[kHUDCountdownTimers] = {};
  return timers;
}

void UpdateHUDCountdownTimers(float seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0f) return;
  float* timers = HUDCountdownTimers();
  for (int i = 0; i < kHUDCountdownTimers; ++i) {
    timers[i] -= seconds;
    if (!(timers[i] > 0.0f)) timers[i] = 0.0f;
  }
}

void ResetHUDCountdownTimers() {
  float* timers = HUDCountdownTimers();
  for (int i = 0; i < kHUDCountdownTimers; ++i) timers[i] = 0.0f;
}
