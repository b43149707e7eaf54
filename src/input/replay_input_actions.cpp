// The replay controls' input actions: each names itself in the log and acts
// through the replay manager. None changes what the recording plays: the
// pause and the speed only change how the game status runs its frames.
#include "app/game_status.h"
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
// The replay camera takes its stick through its own controller.
bool InputActionReplayCamera(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
// Normal speed and 5 in turn.
bool InputActionReplayChangeSpeed(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  Note("InputActionReplayChangeSpeed");
  CReplayManager::Get().SetPlaybackSpeed(CGameStatus::Get().skip_period < 2 ? 5 : 1);
  return false;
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
// Held, the time jumps at speed 8; let go, back to normal.
bool InputActionReplayJumpTimeOn(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  Note("InputActionReplayJumpTimeOn");
  CReplayManager::Get().SetPlaybackSpeed(8);
  return false;
}
bool InputActionReplayJumpTimeOff(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  Note("InputActionReplayJumpTimeOff");
  CReplayManager::Get().SetPlaybackSpeed(1);
  return false;
}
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
