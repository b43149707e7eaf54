// The program's own run of "outpost" with the pad script "save.txt": the
// mission's trigger-making and trigger-control records write their
// triggers (the cursor in the yard, the alarm held for five seconds), the
// squad walked into the yard spends the save point and the autosave follows, both
// written; a second start from that saved game restores the level, and the
// restored records go on writing their triggers.
#include <filesystem>
#include <random>
#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(TriggerSaveProgramRunTest, TheMissionsTriggersFireAndTheSaveIsWrittenAndRestored) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("trigger_save_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(home);
  ProgramRunSetup setup;
  setup.home = home;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/save.txt";
  setup.frames = 1500;
  setup.launch_command = "outpost";
  setup.consoles = {"300:Trigger.Set outpost_alarm", "400:Char.Walk 18 6", "1400:SavePoint.List"};
  const ProgramRun run = RunGame("trigger_save", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "move-cursor trigger 0x",
                                  "writes true to tCursorInYard",
                                  "manual trigger outpost_alarm (0x32AA60B0) set to true",
                                  "trigger duration 0x",
                                  "save point 0xEDEE5F05 reached",
                                  "save requested by the save point: the saved game is written (\"code.saving\" shown)",
                                  "profile 'Default': saved game 'training.cam' written",
                                  "save requested by the autosave: the saved game is written",
                                  "profile 'Default': saved game 'training.cam' written",
                                  "console: last request: autosave, written",
                              });
  // The fallen-guard counter and the status trigger begin false.
  EXPECT_NE(run.log.find("counter trigger 0x8800D82D writes false to tGuardsFallen"), std::string::npos);
  EXPECT_NE(run.log.find("status trigger 0x03320179 writes false to tGuardOut"), std::string::npos);
  // The AI-action record takes its trigger.
  EXPECT_NE(run.log.find("drives tTeamFiring"), std::string::npos);
  EXPECT_EQ(run.log.find("a kind not built here"), std::string::npos);
  EXPECT_EQ(run.log.find("no-write"), std::string::npos);

  // The second start: from the saved game, through its start command.
  ProgramRunSetup again;
  again.home = home;
  again.frames = 200;
  again.launch_command = "Default.outpost.save";
  again.consoles = {"100:SavePoint.List", "100:Script.ManualTriggers"};
  const ProgramRun restored = RunGame("trigger_save_restored", again);
  ASSERT_TRUE(restored.exited_cleanly) << restored.log;
  ExpectStepsInOrder(restored.log, {"level restored from its start snapshot", "console: SavePoint.List"});
  // Restored, the records are not activated anew: no second save request.
  EXPECT_EQ(restored.log.find("save requested by"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}

}  // namespace
