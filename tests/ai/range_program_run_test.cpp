// The game program on the sample level "range": the pad script "fire.txt"
// has X give Alpha a fire order, applied two turns later, whose automatic
// fire queues the team fire, and the soldiers shoot at the enemy across the
// yard; the orders script's take cover, cancel and face act on the same
// path; the console's AI.TeamFire on an offscreen OpenGL run ends in a
// screenshot of the team firing.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(RangeProgramRun, XHasAlphaFireOnTheEnemyAcrossTheYard) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/fire.txt";
  setup.frames = 900;
  setup.launch_command = "range";
  setup.consoles = {"880:AI.FireGroups Alpha"};
  const ProgramRun run = RunGame("range_fire_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "order fire: kind 2 appended",
                                  "records applied (first: fire order)",
                                  "handled by CAIManager::OnFireOrder",
                                  "fire order: queued CAITeamAutoFireAction",
                                  "fire order: voice event 97F38BC7",
                                  "fire order: voice event 5D8E2787",
                                  "queued CAITeamFireAction",
                                  "soldier fire: unit",
                                  " shot 1 at ",
                                  "AI.FireGroups: team Alpha CanFireAt",
                              });
}

TEST(RangeProgramRun, TakeCoverCancelAndFaceReachTheTeamsOnTheRange) {
  std::ifstream in(GAME_TEST_BINARY_DIR "/data/orders.txt", std::ios::binary);
  ASSERT_TRUE(in.is_open());
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The cancel goes while Alpha still walks to the cursor, the face once
  // the team has taken cover.
  struct Move {
    const char* press;
    const char* frame;
  };
  for (const Move& move : {Move{"440 0 down CANCEL", "300"}, Move{"442 0 up CANCEL", "302"},
                           Move{"460 0 down XTRA0", "510"}, Move{"462 0 up XTRA0", "512"}}) {
    const size_t at = script.find(move.press);
    ASSERT_NE(at, std::string::npos) << move.press;
    script.replace(at, 3, move.frame);
  }
  ProgramRunSetup setup;
  setup.script = script;
  setup.frames = 580;
  setup.launch_command = "range";
  setup.consoles = {"560:AI.Voice alpha_4"};
  const ProgramRun run = RunGame("range_orders_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "order cancel: kind 6 appended",
                                  "AI manager received TeamCancelOrderMessage",
                                  "cancel order: queued CAITeamHaltAction",
                                  "order take cover: kind 5 appended",
                                  "AI manager received TeamTakeCoverMessage",
                                  "take-cover order: queued CAITeamTakeCoverAction",
                                  "order face: kind 9 appended",
                                  "AI manager received TeamFaceMessage",
                                  "face order: queued CAITeamTurnAction",
                              });
}

TEST(RangeProgramRun, AnOffscreenTeamFireEndsInAScreenshotOfTheTeamFiring) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("range_shot_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.frames = 300;
  setup.launch_command = "range";
  setup.consoles = {"30:AI.TeamFire Alpha 2 1.5 8"};
  setup.arguments = "--video offscreen --screenshot fire.png";
  setup.home = home;
  const ProgramRun run = RunGame("range_shot_run", setup);
  std::error_code ec;
  const bool written = std::filesystem::is_regular_file(home / "fire.png", ec);
  const auto bytes = written ? std::filesystem::file_size(home / "fire.png", ec) : 0;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_NE(run.log.find("video: offscreen"), std::string::npos) << run.log;
  ExpectStepsInOrder(run.log, {"queued CAITeamFireAction", "soldier fire: unit", " shot 1 at "});
  EXPECT_TRUE(written);
  EXPECT_GT(bytes, 0u);
}

}  // namespace
