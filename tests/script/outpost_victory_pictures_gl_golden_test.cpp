// The winning pad script "win.txt" on the sample level "outpost", drawn
// offscreen with a picture folder and nothing else (game --video offscreen
// --unpaced --launch-command outpost --input-script win.txt --screen-shots
// DIR): the program pictures the moments of play itself, a downed
// soldier from a camera drawn for the shot, a few metres off him at eye
// height. Three moments are kept as goldens: a soldier of the squad downed
// by the garrison's fire (kneeling in his blood), the gate's first gunner
// downed under the squad's bursts (in his blood, the hits on the wall beside
// him), the second downed by the grenade's blast (the flash beside him); and
// the score screen's overview of the won mission with the run's own
// statistics. The pictures change nothing of the run: it ends with the same
// synchronisation value as the run without a folder.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "shell/program_run_support.h"

namespace {

TEST(GlGoldenOutpostVictoryTest, TheProgramPicturesASquadSoldierDownTheGateGunnersDownUnderFireAndInTheBlastAndTheScoreOfTheWin) {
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
  setup.arguments = "--video offscreen";
  const ProgramRun run = RunGame("outpost_victory_pictures", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // Each moment is pictured in the order of play, a downed soldier's once
  // the level's Down trigger has seen him fall (his picture is drawn from its
  // own camera two frames on).
  ExpectStepsInOrder(run.log, {"fire order: team handle 0x00000101, buddy 0", "fire pictured in shots/moment-",
                               "squad-hit pictured in shots/moment-", "guard_down (Down, CDownTrigger) turned true",
                               "enemy-down pictured in shots/moment-", "gate_gunner_spawned",
                               "fire pictured in shots/moment-", "gate_post_down (Down, CDownTrigger) turned true",
                               "enemy-down pictured in shots/moment-", "HUDStateTeamInactive -> HUDStateGrenade",
                               "(frag grenade) detonates at", "enemy-down pictured in shots/moment-",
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

  // The pictures by name, in the order written: the moments, then the
  // screens.
  std::vector<std::string> moments;
  std::string score;
  for (const auto& entry : std::filesystem::directory_iterator(home / "shots")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("moment-", 0) == 0) moments.push_back(name);
    if (name.rfind("screen-080-", 0) == 0) score = entry.path().string();
  }
  std::sort(moments.begin(), moments.end());
  ASSERT_FALSE(score.empty());
  const std::vector<std::string> kinds = {"fire", "squad-hit", "enemy-down", "fire", "enemy-down", "enemy-down"};
  ASSERT_EQ(moments.size(), kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i)
    EXPECT_EQ(moments[i].substr(11), kinds[i] + ".png") << moments[i];
  const struct {
    std::string path;
    const char* golden;
  } pictures[] = {{(home / "shots" / moments[1]).string(), "outpost_win_squad_soldier_down"},
                  {(home / "shots" / moments[4]).string(), "outpost_win_gate_gunner_under_fire"},
                  {(home / "shots" / moments[5]).string(), "outpost_win_gate_gunner_in_the_blast"},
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
