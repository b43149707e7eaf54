// The winning pad script "win.txt" on the sample level "outpost", drawn
// offscreen, in three pictures: Alpha's first buddy team firing across the
// yard on the guard by the building's east side (frame 720), the squad at
// the gate's approach with the grenade arc open, after the first gunner is
// down and the second has come in (frame 1565), and the score screen's
// overview of the won mission with the run's own statistics. The pictures
// are taken by the console's "Screen.Shot", which changes nothing of the
// run: it ends with the same synchronisation value as the run without
// pictures.
#include <string>
#include <vector>

#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "shell/program_run_support.h"

namespace {

TEST(GlGoldenOutpostVictoryTest, TheGuardUnderFireTheGunnerAtTheGateAndTheScoreOfTheWin) {
  platform::SoftwareGl gl = platform::MakeSoftwareGlDevice();
  REQUIRE_GL_DEVICE(gl);
  gl.device.reset();
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("outpost_victory_pictures_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(home);
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/win.txt";
  setup.frames = 2200;
  setup.launch_command = "outpost";
  setup.screen_shots = true;
  setup.home = home;
  setup.consoles = {"720:Screen.Shot guard_under_fire", "1565:Screen.Shot gunner_at_the_gate"};
  setup.arguments = "--video offscreen";
  const ProgramRun run = RunGame("outpost_victory_pictures", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"fire order: team handle 0x00000101, buddy 0", " shot 1 at (10.00, 1.90, 8.00)",
                               "frame pictured in shots/guard_under_fire.png", "(Down, CDownTrigger) turned true",
                               "HUDStateTeamInactive -> HUDStateGrenade",
                               "frame pictured in shots/gunner_at_the_gate.png", "(frag grenade) detonates at",
                               "mission end: won", "screen 80 pictured in shots/screen-080-"});
  // The pictures leave the run as it was: the same end as the pad's run
  // without them.
  const ProgramRun plain = RunOutpostScript("outpost_victory_pictures_plain", "win.txt", 2200);
  ASSERT_TRUE(plain.exited_cleanly) << plain.log;
  const std::string sync = "synchronisation value ";
  const size_t at = run.log.find(sync), plain_at = plain.log.find(sync);
  ASSERT_NE(at, std::string::npos) << run.log;
  ASSERT_NE(plain_at, std::string::npos) << plain.log;
  EXPECT_EQ(run.log.substr(at, sync.size() + 8), plain.log.substr(plain_at, sync.size() + 8));

  std::string score;
  for (const auto& entry : std::filesystem::directory_iterator(home / "shots"))
    if (entry.path().filename().string().rfind("screen-080-", 0) == 0) score = entry.path().string();
  ASSERT_FALSE(score.empty());
  const struct {
    std::string path;
    const char* golden;
  } pictures[] = {{(home / "shots/guard_under_fire.png").string(), "outpost_win_guard_under_fire"},
                  {(home / "shots/gunner_at_the_gate.png").string(), "outpost_win_gunner_at_the_gate"},
                  {score, "outpost_win_score"}};
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture.golden);
    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(platform::ReadPngFile(picture.path, &pixels, &width, &height, &error)) << error;
    ASSERT_EQ(width, 640u);
    ASSERT_EQ(height, 480u);
    EXPECT_TRUE(platform::MatchesGolden(picture.golden, pixels, width, height));
  }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}

}  // namespace
