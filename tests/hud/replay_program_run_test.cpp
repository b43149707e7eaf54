// The program records a scripted run of "outpost" (the pad script "win.txt"
// up to the move to the gate's approach) and stores it from the debug
// console; a second program plays it back with the replay's name as its
// start command and the pad script "replay.txt": the replay controls take
// the input, the pad pauses and plays, makes the time jump at speed 5, puts
// the overlay in full screen, opens and closes the radar, views the next
// unit and turns the free replay camera on and off, the console's controls run at speed 8 and back; the overlay is drawn
// with its title and progress, and every synchronisation value the
// recording wrote is met again in order.
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "shell/program_run_support.h"
#include "shell/sync_values.h"

namespace {

TEST(ReplayProgramRunTest, ARecordedOutpostRunPlaysBackWithItsControlsAndMeetsItsSyncValues) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("replay_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup record;
  record.home = home;
  record.script_path = std::string(GAME_TEST_BINARY_DIR "/data/win.txt");
  record.frames = 1000;
  record.launch_command = "outpost";
  record.consoles = {"300:HUD.SafeArea on", "320:HUD.DebugList", "340:Cursor.Vehicle 1 0",
                     "980:Net.SaveRecording watched"};
  const ProgramRun live = RunGame("replay_record", record);
  ASSERT_TRUE(live.exited_cleanly) << live.log;
  ASSERT_NE(live.log.find("Net.SaveRecording: the recording is stored as \"watched\""), std::string::npos)
      << live.log;
  // No recording played; the debug frame, list and stick took their
  // commands without changing the play.
  EXPECT_EQ(live.log.find("replay: controls up"), std::string::npos);
  ExpectStepsInOrder(live.log,
                     {"HUD: safe-area frame on", "HUD.DebugList: ", "Cursor.Vehicle: stick (1.00, 0.00), mode 0"});

  ProgramRunSetup watch;
  watch.home = home;
  watch.script_path = std::string(GAME_TEST_BINARY_DIR "/data/replay.txt");
  watch.frames = 1400;
  watch.launch_command = "Default.watched.replay";
  watch.consoles = {"600:Replay.Speed 8", "640:Replay.Speed 1", "660:Replay.FullScreen", "680:Replay.NextUnit"};
  const ProgramRun replay = RunGame("replay_watch", watch);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(replay.exited_cleanly) << replay.log;
  ExpectStepsInOrder(replay.log, {
                                     "replay: controls up, input map REPLAY_DISPLAY",
                                     "replay: overlay drawn: title shown, ",
                                     "replay control: InputActionReplayPlayPause",
                                     "replay: paused",
                                     "indicator ind_pause",
                                     "replay control: InputActionReplayPlayPause",
                                     "replay: playing",
                                     "replay control: InputActionReplayJumpTimeOn",
                                     "replay: speed 5",
                                     "indicator ind_2",
                                     "replay control: InputActionReplayJumpTimeOn",
                                     "replay: speed 1",
                                     "replay control: InputActionReplayToggleFullscreen",
                                     "replay: full screen on",
                                     "replay: overlay drawn: title hidden, ",
                                     "replay control: InputActionReplayOpenRadar",
                                     "replay: radar open",
                                     "replay control: InputActionReplayCloseRadar",
                                     "replay: radar closed",
                                     "replay control: InputActionReplayViewNextSoldier",
                                     "replay: viewing ",
                                     "replay control: InputActionReplayCamera",
                                     "replay camera: on at (",
                                     "replay control: InputActionReplayCamera",
                                     "replay camera: off, controller ",
                                     // the console's controls
                                     "replay: speed 8",
                                     "replay: speed 1",
                                     "replay: full screen off",
                                     "replay: viewing ",
                                 });
  EXPECT_EQ(CountInLog(replay.log, "replay out of"), 0u) << replay.log;
  // Every value the recording wrote before it was stored is met again, in
  // order, at the same game time, whatever the speed and the pauses.
  ExpectRecordedSyncValuesMet(live.log, replay.log);
}

}  // namespace
