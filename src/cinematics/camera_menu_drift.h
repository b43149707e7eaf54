#pragma once
// What the menus need of the camera system: the paused view and the slow
// turn of the camera behind a pause menu. Switching the drift on draws a
// turning speed (the tuned speed, negated when a draw of the camera
// generator in 0 to 99 falls at or above the tuned percentage) and gives it
// to the two drifting camera controllers; switching it off stops both. A
// repeated switch to the same value changes nothing.
#include <cstdint>

struct CameraMenuDrift {
  // View-flag bits of the camera system.
  static constexpr uint32_t kViewPaused = 1u << 2;
  static constexpr uint32_t kViewResumedFromMenu = 1u << 4;

  float tuned_speed = 0.2f;
  uint32_t tuned_percentage = 50;
  bool on = false;
  // The speeds of the two drifting controllers.
  float speeds[2] = {0.0f, 0.0f};
  uint32_t view_flags = 0;
  // Number of times a speed was drawn.
  uint32_t draws = 0;
};

CameraMenuDrift& CameraSystemMenuState();
void SetCameraMenuDrift(bool on);
bool CameraPausedView();
void SetCameraPausedView(bool paused);
