// The program's own run on a copy of the sample data root that carries the
// German edition's marker: the front end takes the German texts and, with no
// blood allowed, the battle drill list drops "battledrill_19".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

std::string NoGoreEditionProgramRunPress(int frame, const char* button) {
  return std::to_string(frame) + " 0 down " + button + "\n" + std::to_string(frame + 2) + " 0 up " + button + "\n";
}

TEST(NoGoreEditionProgramRun, TheGermanEditionReadsGermanTextsAndDropsTheBloodyDrill) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("no_gore_data_" + std::to_string(std::random_device{}()));
  fs::copy(fs::path(GAME_TEST_BINARY_DIR) / "data", root, fs::copy_options::recursive);
  std::ofstream(root / "german.sku") << "edition\n";
  // START, a new profile, the first campaign, the main menu's bonus, its
  // fourth item (the battle drills).
  std::string script = "1 0 insert\n" + NoGoreEditionProgramRunPress(20, "START") + NoGoreEditionProgramRunPress(40, "UP") + NoGoreEditionProgramRunPress(44, "ACTION") +
                       NoGoreEditionProgramRunPress(60, "ACTION") + NoGoreEditionProgramRunPress(80, "ACTION") + NoGoreEditionProgramRunPress(100, "DOWN") + NoGoreEditionProgramRunPress(104, "DOWN") +
                       NoGoreEditionProgramRunPress(108, "ACTION") + NoGoreEditionProgramRunPress(130, "DOWN") + NoGoreEditionProgramRunPress(134, "DOWN") + NoGoreEditionProgramRunPress(138, "DOWN") +
                       NoGoreEditionProgramRunPress(150, "ACTION");
  ProgramRunSetup setup;
  setup.script = script;
  setup.frames = 200;
  setup.arguments = "--data '" + root.string() + "'";
  const ProgramRun run = RunGame("no_gore_run", setup);
  fs::remove_all(root);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // The sample's "battledrills.dat" lists four drills, the third "battledrill_19".
  ExpectStepsInOrder(run.log, {"texts German.ui read", "battle drill list battledrills.dat read: 3 drills",
                               "screen 32 BonusUI", "screen 38 BattleDrillsUI", "battle drills listed: 3"});
}

}  // namespace
