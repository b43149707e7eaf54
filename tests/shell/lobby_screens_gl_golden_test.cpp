// The game lobby's screens as the program draws them on the OpenGL backend
// (llvmpipe): the host of lobby_host.txt creates its local-link match, takes
// the level's faction and its first slot and goes back to the factions; the
// right trigger then steps through the lobby's tabs, the briefing, the
// players and the factions again. The factions and the slots are pictured
// at their first showing (--screen-shots): the level's faction row, named
// by its campaign text, over the spectator places, and the chosen
// faction's slots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "program_run_support.h"

namespace {

struct Picture {
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
};

uint32_t At(const Picture& p, uint32_t x, uint32_t y) { return p.pixels[y * p.width + x] | 0xFF000000u; }

// Pixels of the box brighter than the screen's dark ground on some channel
// (text and bars; the title's logo behind the pages stays below it).
size_t Bright(const Picture& p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  size_t n = 0;
  for (uint32_t y = y0; y < y1; ++y)
    for (uint32_t x = x0; x < x1; ++x) {
      const uint32_t c = At(p, x, y);
      n += std::max({(c >> 16) & 0xFFu, (c >> 8) & 0xFFu, c & 0xFFu}) > 0x90u;
    }
  return n;
}

// The first picture of `screen` in the run's folder of pictures.
bool ReadScreen(const std::filesystem::path& shots, uint32_t screen, Picture* picture, std::string* error) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "screen-%03u-", screen);
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(shots, ec))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path().string());
  if (found.empty()) {
    *error = std::string("no picture ") + prefix;
    return false;
  }
  std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
    return a.substr(a.size() - 7) < b.substr(b.size() - 7);  // by the order of showing
  });
  return platform::ReadPngFile(found.front(), &picture->pixels, &picture->width, &picture->height, error) &&
         picture->width == 640 && picture->height == 480;
}

TEST(LobbyScreensGlGolden, TheFactionAndSlotScreensShowTheLevelsFactionAndTheTabsStepOn) {
  platform::ForceSoftwareGl();
  std::ifstream in(GAME_TEST_BINARY_DIR "/data/lobby_host.txt");
  ASSERT_TRUE(in.is_open());
  const std::string host_script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The host's walk up to its return from the slots to the factions.
  const size_t back = host_script.find("502 0 up LEFT\n");
  ASSERT_NE(back, std::string::npos);
  const std::string script = host_script.substr(0, back + 14) +
                             "540 0 down RTRIG\n542 0 up RTRIG\n600 0 down RTRIG\n602 0 up RTRIG\n"
                             "660 0 down RTRIG\n662 0 up RTRIG\n";
  const unsigned pid = static_cast<unsigned>(::getpid());
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("lobby_golden_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script = script;
  setup.frames = 700;
  setup.screen_shots = true;
  setup.home = home;
  setup.arguments = "--video offscreen --net-address 127." + std::to_string(1 + pid % 250) + "." +
                    std::to_string((pid / 250) % 256) + ".9";
  const ProgramRun run = RunGame("lobby_golden", setup);
  struct Shot {
    uint32_t screen;
    const char* golden;
    Picture picture;
    bool read = false;
  } shots[] = {{118, "lobby_factions", {}}, {119, "lobby_slots", {}}};
  for (Shot& shot : shots) {
    std::string error;
    shot.read = ReadScreen(home / "shots", shot.screen, &shot.picture, &error);
    if (!shot.read && run.log.find("video: offscreen") != std::string::npos) ADD_FAILURE() << error;
  }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  if (run.log.find("video: offscreen") == std::string::npos) {
    if (platform::SoftwareGlRequired()) FAIL() << "no offscreen OpenGL: " << run.log;
    GTEST_SKIP() << "no offscreen OpenGL";
  }
  ExpectStepsInOrder(run.log, {"screen 118 MPGameLobbyFactionUI", "lobby: faction list built (",
                               "screen 119 MPGameLobbySlotUI", "lobby: the local player takes slot 0",
                               "screen 118 MPGameLobbyFactionUI", "screen 120 MPGameLobbyBriefingUI",
                               "screen 122 MPGameLobbyPlayersUI", "screen 118 MPGameLobbyFactionUI"});
  for (const Shot& shot : shots) ASSERT_TRUE(shot.read) << shot.screen;
  const Picture& factions = shots[0].picture;
  const Picture& slots = shots[1].picture;
  // The level's faction row carries its name (its start left of the focus
  // bar).
  EXPECT_GT(Bright(factions, 12, 134, 48, 150), 30u);
  // The slot screen names the chosen faction in its colour above the
  // spectator places.
  EXPECT_GT(Bright(slots, 56, 152, 140, 170), 40u);
  for (const Shot& shot : shots)
    EXPECT_TRUE(platform::MatchesGolden(shot.golden, shot.picture.pixels, 640, 480)) << shot.screen;
}

}  // namespace
