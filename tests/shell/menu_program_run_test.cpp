// The program's own run of the front end driven by a controller script: the
// front end reads "menu.ui" from the sample data and the pad walks the
// screens from start-up to the main menu, into the play menu and the level
// loading screen, and back, each screen change in the log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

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

// The start-up screens each take an accept (the screens without a page pass
// by themselves); on the profiles the fourth choice uses the profile; then
// the main menu's "Play", the play menu's new game, the loading screen's
// third choice back to the play menu, and back to the main menu.
constexpr const char* kWalk =
    "# a pad\n1 0 insert\n"
    "20 0 down ACTION\n22 0 up ACTION\n30 0 down ACTION\n32 0 up ACTION\n"
    "40 0 down ACTION\n42 0 up ACTION\n50 0 down ACTION\n52 0 up ACTION\n"
    "70 0 down DOWN\n72 0 up DOWN\n74 0 down DOWN\n76 0 up DOWN\n78 0 down DOWN\n80 0 up DOWN\n"
    "90 0 down ACTION\n92 0 up ACTION\n100 0 down ACTION\n102 0 up ACTION\n110 0 down ACTION\n112 0 up ACTION\n"
    "120 0 down DOWN\n122 0 up DOWN\n124 0 down DOWN\n126 0 up DOWN\n130 0 down ACTION\n132 0 up ACTION\n"
    "140 0 down CANCEL\n142 0 up CANCEL\n";

TEST(MenuProgramRun, AScriptedPadWalksTheScreensFromStartUpToTheLevelLoadingScreenAndBack) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("menu_run_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(home);
  {
    std::ofstream script(home / "pad.txt");
    script << kWalk;
  }
  const std::string command = "cd '" + home.string() + "' && XDG_DATA_HOME='" + (home / "data").string() +
                              "' XDG_CACHE_HOME='" + (home / "cache").string() +
                              "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM
                              "' --data '" GAME_TEST_BINARY_DIR
                              "/data' --unpaced --verbose --frames 200 --input-script pad.txt > run.log 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = ReadFile(home / "run.log");
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_EQ(status, 0) << log;

  EXPECT_NE(log.find("controllers: scripted"), std::string::npos) << log;
  EXPECT_NE(log.find("menu layout menu.ui read: 12 pages"), std::string::npos) << log;
  const char* const screens[] = {
      "screen 4 (no page), state 1",          "screen 173 ConsoleSilentLoginUI, state 6",
      "screen 6 NURLogoUI, state 15",         "screen 7 CaldrithLogoUI, state 2",
      "screen 169 ConsoleStartMenuUI, state 3", "screen 170 ConsoleStartMenuUI, state 4",
      "screen 172 ConsoleSilentLoginUI, state 7", "screen 179 (no page), state 11",
      "screen 185 (no page), state 108",      "screen 9 ProfileSelectionUI, state 17",
      "screen 19 MainMenuUI, state 26",       "screen 42 PlayMenuUI, state 28",
      "screen 47 (no page), state 33",        "screen 58 LevelLoadingUI, state 58",
      "screen 42 PlayMenuUI, state 28",       "screen 19 MainMenuUI, state 26",
  };
  size_t at = 0;
  for (const char* screen : screens) {
    at = log.find(screen, at);
    ASSERT_NE(at, std::string::npos) << "no \"" << screen << "\" in order:\n" << log;
    ++at;
  }
  EXPECT_EQ(Count(log, "ui: screen "), std::size(screens)) << log;
  // The pages the screens chose were shown, and the screens' flow is no
  // stand-in.
  EXPECT_NE(log.find("menu page 9 (id"), std::string::npos) << log;
  EXPECT_EQ(log.find("stand-in: CShellFlow::Update"), std::string::npos) << log;
  EXPECT_EQ(log.find("stand-in: CUIManager::Update"), std::string::npos) << log;
}

}  // namespace
