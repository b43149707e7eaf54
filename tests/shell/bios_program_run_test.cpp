// The program's own run to the character bios: the bios page follows the
// scores of the main campaign's last level won. The sample's main campaign
// ends with levels the disc has no package for, so the run takes a copy of
// the sample data root whose main campaign is "outpost" alone (same list
// key, same file name): the won mission's scores go on to the loading
// screen, which opens the bios; left and right turn its pages and back
// goes to the main menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "content/campaign_writer.h"
#include "content/level_load_data_root.h"
#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

constexpr const char* kOneLevelMainCampaign =
    "id campaigns.kvl2\n"
    "language English\n"
    "chapter\n"
    "level outpost chapter 1\n"
    "faction Allies\n"
    "slot Alpha 10 20\n"
    "slot Bravo 11 21\n"
    "faction Axis\n"
    "slot Enemy 12 22 closed\n"
    "text outpost Outpost\n"
    "text campaigns.kvl2 Training\n"
    "text training.cam_chapter1 First chapter\n";

std::string Press(int frame, const char* button) {
  return std::to_string(frame) + " 0 down " + button + "\n" + std::to_string(frame + 2) + " 0 up " + button + "\n";
}

TEST(BiosProgramRun, TheMainCampaignsLastLevelWonLeadsThroughTheLoadingScreenToTheBios) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("bios_data_" + std::to_string(std::random_device{}()));
  fs::copy(fs::path(GAME_TEST_BINARY_DIR) / "data", root, fs::copy_options::recursive);
  CampaignFileSpec layout;
  std::string error;
  ASSERT_TRUE(ParseCampaignDescription(kOneLevelMainCampaign, "training.cam", &layout, &error)) << error;
  const std::vector<uint8_t> bytes = BuildCampaignFile(layout, &error);
  ASSERT_FALSE(bytes.empty()) << error;
  ASSERT_TRUE(fs::exists(root / "Campaigns" / "training.cam"));
  std::ofstream(root / "Campaigns" / "training.cam", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  ProgramRunSetup setup;
  // The mission is won at frame 60; START leaves the scores; on the bios
  // page right turns a page, left turns back twice (wrapping to the last
  // page), back goes to the main menu.
  setup.script = "1 0 insert\n" + Press(160, "START") + Press(300, "RIGHT") + Press(320, "LEFT") +
                 Press(340, "LEFT") + Press(380, "CANCEL");
  setup.frames = 440;
  setup.launch_command = "outpost";
  setup.consoles = {"60:Mission.End victory"};
  setup.arguments = "--data '" + root.string() + "'";
  const ProgramRun run = RunGame("bios_run", setup);
  fs::remove_all(root);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"screen 80 ScoreOverviewUI", "scores left: mission won", "screen 84 LevelLoadingUI",
                               "screen 35 BiosUI", "bios page 0", "bios page 1", "bios page 0", "bios page 10",
                               "screen 19 MainMenuUI"});
}

}  // namespace
