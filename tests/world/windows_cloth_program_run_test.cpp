// The shed window and the cloth of the sample level "outpost" on the
// program's own path: two bursts of the rifle from the console break the
// window's two panes one by one, their glass flies and comes to rest and the
// effects end; the flag on the watch tower moves in the wind while the
// camera looks at it, and the banner on the farmhouse mirrors it. The pad
// runs of the outpost keep their play: the cloth and the window are only
// seen.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

// The drawn position of the named flag's free corner in the Nth
// "Cloth.Flags" report.
bool CornerOf(const std::string& log, const std::string& flag, int report, float* x, float* y, float* z) {
  const std::regex line("flag " + flag + " kind [0-9] .* steps ([0-9]+) corner (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+)");
  int seen = 0;
  for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
    if (seen++ != report) continue;
    *x = std::stof((*it)[2]);
    *y = std::stof((*it)[3]);
    *z = std::stof((*it)[4]);
    return true;
  }
  return false;
}

TEST(WindowsClothProgramRun, BurstsBreakTheShedWindowPaneByPaneAndTheGlassSettles) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = 760;
  setup.launch_command = "outpost";
  setup.consoles = {"60:Windows.List",
                    "80:Weapon.Fire M4 -34.45 1.5 28 -34.45 1.5 32",
                    "120:Windows.List",
                    "140:Weapon.Fire M4 -33.55 1.5 28 -33.55 1.5 32",
                    "180:Windows.List",
                    "750:Windows.List"};
  const ProgramRun run = RunGame("windows_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "window 806A91FB: 2 panes, ground 0.00",
                                  "window 806A91FB: 2 whole panes, hit points 250 of 250",
                                  "windows: 1, shatter effects 0",
                                  "window 806A91FB: pane A3595885 broken",
                                  "pane A3595885 shattered into",
                                  "bullet hits 806A91FB",
                                  "window 806A91FB: 1 whole panes",
                                  "windows: 1, shatter effects 1",
                                  "window 806A91FB: pane CC5C1A54 broken",
                                  "pane CC5C1A54 shattered into",
                                  "window 806A91FB: 0 whole panes",
                                  "windows: 1, shatter effects 2",
                                  // 20 s on every shard has come to rest and both effects have faded.
                                  "window 806A91FB: 0 whole panes",
                                  "windows: 1, shatter effects 0",
                              });
  // Only one pane breaks a hit: the rest of each burst strikes the slab.
  EXPECT_EQ(run.log.find("(every pane)"), std::string::npos) << run.log;
}

TEST(WindowsClothProgramRun, TheTowerFlagFlapsWhileSeenAndTheBannerMirrorsIt) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("cloth_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = 150;
  setup.launch_command = "outpost";
  // The camera west of the tower, looking east at the flag.
  setup.consoles = {"30:Camera.Fixed 21 5 -17.5 0 5", "100:Cloth.Flags", "148:Cloth.Flags"};
  setup.arguments = "--video offscreen --screenshot flag.png";
  setup.home = home;
  const ProgramRun run = RunGame("cloth_run", setup);
  std::error_code ec;
  const bool written = std::filesystem::is_regular_file(home / "flag.png", ec);
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "flag F95A7813: kind 0, 8 x 6 particles, 6 pinned, 82 springs",
                                  "flag 57633176: kind 1, 8 x 6 particles, 12 pinned, 88 springs, mirroring its master",
                                  "cloth: 2 flags, wind",
                                  "flag 57633176 kind 1 8x6 pins 12 springs 88 master F95A7813",
                                  "flag F95A7813 kind 0 8x6 pins 6 springs 82 master 00000000 mirrors 1",
                              });
  float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
  ASSERT_TRUE(CornerOf(run.log, "F95A7813", 0, &x0, &y0, &z0)) << run.log;
  ASSERT_TRUE(CornerOf(run.log, "F95A7813", 1, &x1, &y1, &z1)) << run.log;
  // The free corner has left its start (1.75, 0, 0) and moves between the
  // two reports.
  EXPECT_GT(std::abs(z0) + std::abs(x0 - 1.75f), 0.1f);
  EXPECT_GT(std::abs(x1 - x0) + std::abs(y1 - y0) + std::abs(z1 - z0), 0.05f);
  EXPECT_EQ(run.log.find("flag record"), std::string::npos) << run.log;
  EXPECT_TRUE(written);
}

}  // namespace
