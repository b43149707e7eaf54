// The program's own run of the front end driven by the sample data's pad
// script "walk.txt": the front end enters with its package, wave banks and
// "menu.ui", the pad presses START on the start screen and walks the
// profiles, the main menu, the options, the play menu and the difficulty to
// the level's loading screen and back; each screen change is logged with
// its legend kind, each beep with its cue, and each screen shown is
// pictured.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "core/text/crc_string.h"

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

TEST(MenuProgramRun, TheSampleWalkGoesFromTheStartScreenToTheLevelLoadingScreenAndBack) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("menu_run_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(home / "shots");
  const std::string command =
      "cd '" + home.string() + "' && XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CACHE_HOME='" +
      (home / "cache").string() +
      "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM "' --data '" GAME_TEST_BINARY_DIR
      "/data' --video null --unpaced --verbose --frames 240 --input-script '" GAME_TEST_BINARY_DIR
      "/data/walk.txt' --screen-shots shots > run.log 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = ReadFile(home / "run.log");
  std::vector<std::string> pictures;
  for (const auto& entry : std::filesystem::directory_iterator(home / "shots"))
    pictures.push_back(entry.path().filename().string());
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_EQ(status, 0) << log;

  // The entry's files, read by name.
  for (const char* line :
       {"front end entered", "wave bank D:\\ui-mem.xwb read: 4096 bytes",
        "wave bank D:\\shell-mem.xwb read: 4096 bytes", "streamed wave bank music-dvd opened",
        "menu layout menu.ui read: 13 pages", "bonus list bonus.dat read", "credits credits.dat read"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

  const char* const screens[] = {
      "screen 170 ConsoleStartMenuUI, state 4", "start pressed on controller 0",
      "screen 9 ProfileSelectionUI, state 17",  "screen 9 shows legend kind 13",
      "screen 19 MainMenuUI, state 26",         "screen 19 shows legend kind 9",
      "screen 20 OptionsUI, state 96",          "screen 20 shows legend kind 9",
      "screen 19 MainMenuUI, state 26",         "screen 42 PlayMenuUI, state 28",
      "screen 44 DifficultyUI, state 32",       "screen 58 LevelLoadingUI, state 58",
      "screen 58 shows legend kind 0",          "screen 42 PlayMenuUI, state 28",
      "screen 19 MainMenuUI, state 26",
  };
  size_t at = 0;
  for (const char* screen : screens) {
    at = log.find(screen, at);
    ASSERT_NE(at, std::string::npos) << "no \"" << screen << "\" in order:\n" << log;
    ++at;
  }
  // The start screen started the music once; every taken press beeped:
  // nine moves of the focus and eight confirmations and backs.
  EXPECT_EQ(Count(log, CueLine("music::shell_music")), 1u) << log;
  EXPECT_EQ(Count(log, CueLine("menu::poc_selectbeep")), 9u) << log;
  EXPECT_EQ(Count(log, CueLine("menu::poc_confirmbeep")), 8u) << log;
  // One picture per screen shown for more than a frame.
  EXPECT_EQ(pictures.size(), Count(log, "pictured in")) << log;
  EXPECT_GE(pictures.size(), 10u) << log;
  EXPECT_EQ(log.find("stand-in: CShellFlow::Update"), std::string::npos) << log;
  EXPECT_EQ(log.find("stand-in: CMenuFlow"), std::string::npos) << log;
}

}  // namespace
