// The replay controls' console commands, acting as the pad's controls do:
//   Replay.Pause          pauses the playback, or plays it again
//   Replay.Speed 1|5|8    the playback speed
//   Replay.FullScreen     the overlay's full screen on or off
//   Replay.NextUnit       views the next unit
#include "app/game_status.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "hud/replay_manager.h"

namespace {

// Guards the commands: with no recording playing it prints a line under the given command name and
// returns false.
bool ReplayPlaying(CConsole& console, const char* name) {
  if (CGameStatus::Get().HasPlayback()) return true;
  console.Print("%s: no recording plays", name);
  return false;
}

void ReplayPauseCommand(CConsole& console, uint32_t) {
  if (!ReplayPlaying(console, "Replay.Pause")) return;
  const CGameStatus& status = CGameStatus::Get();
  // Pauses when neither pause is set. If either one is, the command resumes, which also puts the
  // speed back to 1.
  CReplayManager::Get().SetPaused(status.session_pause == 0 && status.user_pause == 0);
}

void ReplaySpeedCommand(CConsole& console, uint32_t) {
  int speed = 0;
  // The argument is checked before the playback, so a wrong value prints the usage even when
  // nothing plays. These three speeds are enforced here, as SetPlaybackSpeed itself refuses only
  // values below 1.
  if (!console.GetArgInt(1, speed) || (speed != 1 && speed != 5 && speed != 8)) {
    console.Print("usage: Replay.Speed 1|5|8");
    return;
  }
  if (!ReplayPlaying(console, "Replay.Speed")) return;
  CReplayManager::Get().SetPlaybackSpeed(speed);
}

void ReplayFullScreenCommand(CConsole& console, uint32_t) {
  if (ReplayPlaying(console, "Replay.FullScreen")) CReplayManager::Get().ToggleFullScreen();
}

void ReplayNextUnitCommand(CConsole& console, uint32_t) {
  if (ReplayPlaying(console, "Replay.NextUnit")) CReplayManager::Get().ViewNextUnit();
}

// The commands are registered as a side effect of initialising this constant during static
// initialisation, so no other code has to call for it. CConsole::Get() must therefore already work
// at that stage.
const bool g_replay_commands_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Replay.Pause", "pauses the playing recording, or plays it again", console,
                            &ReplayPauseCommand);
  CConsole::RegisterCommand("Replay.Speed", "the playback speed: Replay.Speed 1|5|8", console,
                            &ReplaySpeedCommand);
  CConsole::RegisterCommand("Replay.FullScreen", "puts the replay overlay in full screen or back", console,
                            &ReplayFullScreenCommand);
  CConsole::RegisterCommand("Replay.NextUnit", "views the next unit of the recording", console,
                            &ReplayNextUnitCommand);
  return true;
}();

}  // namespace
