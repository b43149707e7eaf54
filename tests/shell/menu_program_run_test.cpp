// The program's own run of the front end driven by the sample data's pad
// script "walk.txt": the front end enters with its package, wave banks and
// "menu.ui"; the pad makes the profile "KVL" on the name keyboard, chooses
// the campaign, lowers the music and brightens the picture, picks the level
// "outpost" and the hard difficulty, and the loading screen hands over to
// the level; there it pauses and quits back to the main menu. Each screen
// shown is pictured,
// and the save storage keeps the options chosen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "core/text/crc_string.h"
#include "game_test_paths.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string CueLine(const char* cue) {
  char line[64];
  std::snprintf(line, sizeof line, "cue %08X played", CrcString(0, cue));
  return line;
}

TEST(MenuProgramRun, TheSampleWalkMakesAProfileSetsOptionsAndPlaysTheChosenLevel) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("menu_run_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(home / "shots");
  const std::string command =
      "cd '" + home.string() + "' && XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CACHE_HOME='" +
      (home / "cache").string() +
      "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM "' --data '" GAME_TEST_BINARY_DIR
      "/data' --video null --unpaced --verbose --frames 900 --input-script '" GAME_TEST_BINARY_DIR
      "/data/walk.txt' --screen-shots shots > run.log 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = ReadFile(home / "run.log");
  std::vector<std::string> pictures;
  for (const auto& entry : std::filesystem::directory_iterator(home / "shots"))
    pictures.push_back(entry.path().filename().string());
  // The profile as the save storage holds it after the run.
  std::string profile_image;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home / "data"))
    if (entry.is_regular_file() && entry.path().filename() == "Profile") {
      const std::string image = ReadFile(entry.path());
      // The name field, wide, at offset 22.
      if (image.size() > 28 && image.compare(22, 6, std::string("K\0V\0L\0", 6)) == 0) profile_image = image;
    }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_EQ(status, 0) << log;

  // The entry's files, read by name.
  for (const char* line :
       {"front end entered", "wave bank D:\\ui-mem.xwb read: 4096 bytes",
        "wave bank D:\\shell-mem.xwb read: 4096 bytes", "streamed wave bank music-dvd opened",
        "menu layout menu.ui read: 100 pages", "bonus list bonus.dat read", "credits credits.dat read"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

  const char* const steps[] = {
      "screen 170 ConsoleStartMenuUI, state 4",
      "start pressed on controller 0",
      "screen 9 ProfileSelectionUI, state 17",
      "screen 13 ProfileCreationUI, state 20",
      "keyboard accepted \"KVL\"",
      "profile KVL created",
      "screen 18 CampaignSelectionUI, state 25",
      "campaign A3945D54 chosen",  // the main campaign "campaigns.kvl2"
      "screen 19 MainMenuUI, state 26",
      "screen 20 OptionsUI, state 96",
      "screen 21 AudioOptionsUI, state 97",
      "audio options applied: effects 1.00, music 0.90",
      "audio options applied: effects 1.00, music 0.80",
      "audio options stored in the profile",
      "screen 22 VideoOptionsUI, state 98",
      "brightness 237",
      "video options stored in the profile",
      "screen 19 MainMenuUI, state 26",
      "screen 42 PlayMenuUI, state 28",
      "screen 50 RestartUI, state 52",
      "screen 44 DifficultyUI, state 57",
      "difficulty 2 chosen",
      "screen 42 PlayMenuUI, state 28",
      "screen 58 LevelLoadingUI, state 58",
      "level outpost, difficulty 2",
      "state Game entered",
      "level 'outpost' initialised",
      // pause, quit, and the front end's main menu again
      "level paused",
      "screen 62 PauseMenuUI",
      "screen 137 QuitConfirmUI",
      "level quit for the front end",
      "state Shell entered",
      "screen 19 MainMenuUI",
  };
  size_t at = 0;
  for (const char* step : steps) {
    at = log.find(step, at);
    ASSERT_NE(at, std::string::npos) << "no \"" << step << "\" in order:\n" << log;
    ++at;
  }
  // The loading screen stayed up for its first four updates only once.
  EXPECT_EQ(Count(log, "state Game entered"), 1u) << log;
  // The start screen started the music once, the return to the front end
  // once more.
  EXPECT_EQ(Count(log, CueLine("music::shell_music")), 2u) << log;
  // The stored profile holds the new options: music 0.8 at offset 104, the
  // brightness word 237 at offset 68, difficulty 2 at offset 56.
  ASSERT_EQ(profile_image.size(), 10796u) << log;
  auto word = [&](size_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(profile_image[offset + i]);
    return value;
  };
  float music = 0.0f;
  const uint32_t music_bits = word(104);
  std::memcpy(&music, &music_bits, sizeof music);
  EXPECT_NEAR(music, 0.8f, 1e-6f);
  EXPECT_EQ(word(68), 237u);
  EXPECT_EQ(word(56), 2u);
  // One picture per screen shown for more than a frame.
  EXPECT_EQ(pictures.size(), Count(log, "pictured in")) << log;
  EXPECT_GE(pictures.size(), 14u) << log;
  EXPECT_EQ(log.find("stand-in: PublishAllTextVariables"), std::string::npos) << log;
  EXPECT_EQ(log.find("stand-in: CShellFlow::Update"), std::string::npos) << log;
}

}  // namespace
