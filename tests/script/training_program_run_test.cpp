// The game program plays the training drill of the sample level "range":
// the console waits (Script.Wait) on the GPS map, the cursor locator of the
// marked spot, a move order given with the command cursor and the training
// exit; HUD.State opens the GPS map and closes it again, and the pad of
// training.txt walks the cursor onto the spot, sends Alpha there and, with
// Alpha on the spot, confirms the parked cursor over the exit area that the
// placed cursor opened. Each trigger turns true in that order and sets its
// manual trigger, whose message behaviour posts its text; the exit opens
// the drill's closing objective, which the cursor information shows in the
// run's last picture. Without the pad only the GPS step
// happens.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "game_test_paths.h"
#include "script/posted_text_line.h"
#include "shell/program_run_support.h"
#include "shell/run_picture.h"

namespace {

ProgramRunSetup TrainingSetup() {
  ProgramRunSetup setup;
  setup.frames = 560;
  setup.launch_command = "range";
  setup.consoles = {"100:Script.Wait gps_open CGPSTrigger",
                    "100:Script.Wait range_cursor_placed CCursorLocatorTrigger range_marked_spot 6 1.0",
                    "100:Script.Wait range_command_issued CIssueCommandTrigger 23",
                    "100:Script.Wait range_training_exit CTrainingExitTrigger",
                    "110:HUD.State HUDStateGPS",
                    "130:HUD.State HUDStateTeamInactive"};
  return setup;
}

TEST(TrainingProgramRun, EachStepOfTheDrillTurnsItsTriggerTrueInTurn) {
  ProgramRunSetup setup = TrainingSetup();
  setup.script_path = std::string(GAME_TEST_BINARY_DIR "/data/") + "training.txt";
  const ProgramRun run = RunGame("training_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string gps = PostedTextLine("range.training.gps");
  const std::string cursor = PostedTextLine("range.training.cursor");
  const std::string command = PostedTextLine("range.training.command");
  const std::string exit = PostedTextLine("range.training.exit");
  ExpectStepsInOrder(run.log, {"script 1 waits on CGPSTrigger to set gps_open",
                               "script 1 waits on CTrainingExitTrigger to set range_training_exit",
                               "HUD state: HUDStateTeamInactive -> HUDStateGPS",
                               "the CGPSTrigger waited on is true",
                               "level trigger gps_open (Manual, CExpression) turned true", gps.c_str(),
                               "HUD state: HUDStateGPS -> HUDStateTeamInactive",
                               // the stick walks the cursor onto the spot, which opens the exit
                               "the CCursorLocatorTrigger waited on is true",
                               "level trigger range_cursor_placed (Manual, CExpression) turned true", cursor.c_str(),
                               "exit area 0x", "on the command cursor",
                               // ACTION sends Alpha there
                               "the CIssueCommandTrigger waited on is true",
                               "level trigger range_command_issued (Manual, CExpression) turned true",
                               command.c_str(),
                               // the parked cursor confirmed over the exit
                               "the CTrainingExitTrigger waited on is true",
                               "level trigger range_training_exit (Manual, CExpression) turned true", exit.c_str()});
}

TEST(TrainingProgramRun, TheExitOpensTheClosingObjectiveThatTheCursorInformationShows) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("training_objective_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup = TrainingSetup();
  setup.script_path = std::string(GAME_TEST_BINARY_DIR "/data/") + "training.txt";
  setup.arguments = "--video offscreen --screenshot training.png";
  setup.home = home;
  const ProgramRun run = RunGame("training_objective_run", setup);
  const RunPicture picture = ReadRunPicture(home / "training.png");
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string opened = "objective " + NameHashInLog("range_training_done") + " opened (text " +
                             NameHashInLog("range.training.done") + ")";
  const std::string shown = "cursor information: objective " + NameHashInLog("range_training_done").substr(2) + " shown";
  // Not open before the exit; opened by it, and shown by the cursor
  // information.
  const size_t exit = run.log.find("level trigger range_training_exit (Manual, CExpression) turned true");
  ASSERT_NE(exit, std::string::npos) << run.log;
  EXPECT_EQ(run.log.rfind(opened, exit), std::string::npos) << run.log;
  ExpectStepsInOrder(run.log.substr(exit), {opened.c_str(), shown.c_str()});
  EXPECT_EQ(run.log.rfind(shown, exit), std::string::npos) << run.log;
  ExpectDrawnRunPicture(run, picture);
}

TEST(TrainingProgramRun, WithoutThePadOnlyTheGPSStepHappens) {
  const ProgramRun run = RunGame("training_still_run", TrainingSetup());
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_NE(run.log.find("level trigger gps_open (Manual, CExpression) turned true"), std::string::npos) << run.log;
  for (const char* line : {"the CCursorLocatorTrigger waited on is true", "the CIssueCommandTrigger waited on is true",
                           "the CTrainingExitTrigger waited on is true",
                           "range_training_exit (Manual, CExpression) turned true"})
    EXPECT_EQ(run.log.find(line), std::string::npos) << line;
}

}  // namespace
