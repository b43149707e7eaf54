// The replay controls' input actions: each names itself in the log and acts
// through the replay manager. None changes what the recording plays: the
// pause and the speed only change how the game status runs its frames.
#include "app/game_status.h"
#include "cinematics/replay_camera.h"
#include "core/debug/log.h"
#include "hud/replay_manager.h"
#include "input/input_action_handlers.h"

namespace {

void Note(const char* name) { LOG_INFO(logcat::kInput, "replay control: %s", name); }

// Each press toggles: the pause when neither the session nor the player has
// paused the game (the applied bytes, not the request), else the resume.
bool TogglePause(const char* name) {
  Note(name);
  const CGameStatus& status = CGameStatus::Get();
  return CReplayManager::Get().SetPaused(status.session_pause == 0 && status.user_pause == 0);
}

// Normal speed and 5 in turn.
bool ToggleSpeed(const char* name) {
  Note(name);
  CReplayManager::Get().SetPlaybackSpeed(CGameStatus::Get().skip_period < 2 ? 5 : 1);
  return false;
}

}  // namespace

bool InputActionReplayPlayPause(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  return TogglePause("InputActionReplayPlayPause");
}
bool InputActionReplayPause(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  return TogglePause("InputActionReplayPause");
}
bool InputActionReplayPlay(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  Note("InputActionReplayPlay");
  return CReplayManager::Get().SetPaused(false);
}
// Toggles the replay camera through priority slot 5; the press goes on to
// the other handlers.
bool InputActionReplayCamera(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  Note("InputActionReplayCamera");
  ToggleReplayCamera();
  return false;
}
bool InputActionReplayChangeSpeed(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  return ToggleSpeed("InputActionReplayChangeSpeed");
}
bool InputActionReplayOpenMenu(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionReplayViewNextSoldier(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  Note("InputActionReplayViewNextSoldier");
  CReplayManager::Get().ViewNextUnit();
  return false;
}
bool InputActionReplayToggleFullscreen(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  Note("InputActionReplayToggleFullscreen");
  CReplayManager::Get().ToggleFullScreen();
  return false;
}
bool InputActionReplayRestart(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  Note("InputActionReplayRestart");
  CReplayManager::Get().RequestRestart();
  return false;
}
bool InputActionReplayZoom(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
// The time jump toggles normal speed and 5 as the speed change does; its
// release does nothing (speed 8 comes from the console's Replay.Speed).
bool InputActionReplayJumpTimeOn(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  return ToggleSpeed("InputActionReplayJumpTimeOn");
}
bool InputActionReplayJumpTimeOff(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionReplayQuit(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  Note("InputActionReplayQuit");
  CReplayManager::Get().MarkEnded(true, true);
  return false;
}
bool InputActionReplayOpenRadar(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  Note("InputActionReplayOpenRadar");
  CReplayManager::Get().OpenRadar();
  return false;
}
bool InputActionReplayCloseRadar(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  Note("InputActionReplayCloseRadar");
  CloseReplayRadar();
  return false;
}
bool InputActionReplayRadarSelect(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  Note("InputActionReplayRadarSelect");
  CloseReplayRadar();
  return false;
}
