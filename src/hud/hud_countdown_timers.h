#pragma once
// The HUD's countdown timers: seconds that the HUD's frame runs down to 0
// (timer 1 blinks the command cursor's icons while it runs).
inline constexpr int kHUDCountdownTimers = 4;
float* HUDCountdownTimers();
// Every timer down by the frame's seconds, held at 0.
void UpdateHUDCountdownTimers(float seconds);
void ResetHUDCountdownTimers();
