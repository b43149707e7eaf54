/*
 * Holds one shared drift state, built on first use, whose drift switch and pause bit change
 * independently of each other.
 */
#include "cinematics/camera_menu_drift.h"

#include "core/time/game_random.h"

CameraMenuDrift& CameraSystemMenuState() {
  static CameraMenuDrift state;
  return state;
}

void SetCameraMenuDrift(bool on) {
  CameraMenuDrift& state = CameraSystemMenuState();
  // Without this return a repeated switch-on would draw again, moving the camera generator on and
  // perhaps reversing the turn.
  if (state.on == on) return;
  state.on = on;
  if (!on) {
    state.speeds[0] = state.speeds[1] = 0.0f;
    return;
  }
  float speed = state.tuned_speed;
  // At the default 50, draws 0 to 49 keep the sign.
  if (CGameRandom::Get().Generator(CGameRandom::kCamera).NextBelow(100) >= state.tuned_percentage)
    speed = -speed;
  state.speeds[0] = state.speeds[1] = speed;
  ++state.draws;
}

bool CameraPausedView() { return (CameraSystemMenuState().view_flags & CameraMenuDrift::kViewPaused) != 0; }

void SetCameraPausedView(bool paused) {
  CameraMenuDrift& state = CameraSystemMenuState();
  if (paused)
    state.view_flags |= CameraMenuDrift::kViewPaused;
  else
    state.view_flags &= ~CameraMenuDrift::kViewPaused;
}
