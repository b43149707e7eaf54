// The game program on the sample level "outpost" with the pad script
// "grenade_gate.txt": at the gate's approach the right trigger opens the grenade
// arc, the stick turns and lengthens it, and letting go throws. The order
// carries exactly the preview's release point and launch, the thrower's
// grenade leaves with that launch and comes down where the preview rested,
// the arc is drawn each frame while aiming, and the blast rumbles the pad.
// On the sample level "range" the pad script "grenade.txt" turns the aim
// from north towards the yard's enemy and lengthens it: the grenade leaves
// from the previewed release point with the previewed launch, the aim goes
// out once a turn while the arc is open, and the recording of the run
// replays the throw at the same turn with every synchronisation value met.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <string>

#include "shell/program_run_picture.h"
#include "shell/program_run_support.h"
#include "shell/sync_values.h"

namespace {

// The three numbers of the first "(x, y, z)" at or after `from`.
bool ReadTriple(const std::string& log, size_t from, float out[3]) {
  if (from == std::string::npos) return false;
  const size_t open = log.find('(', from);
  return open != std::string::npos && std::sscanf(log.c_str() + open, "(%f, %f, %f)", &out[0], &out[1], &out[2]) == 3;
}

// After the blast logged at `detonates`, the rumble manager plays on channel
// 0 (the active one) and the pad is sent both motors running.
void ExpectTheBlastRumblesThePad(const std::string& log, size_t detonates) {
  ASSERT_NE(detonates, std::string::npos);
  const size_t rumble = log.find("rumble: channel 0 plays", detonates);
  ASSERT_NE(rumble, std::string::npos) << log.substr(detonates, 4000);
  const size_t feedback = log.find("pad 0 feedback: motors ", rumble);
  ASSERT_NE(feedback, std::string::npos);
  unsigned left = 0, right = 0;
  ASSERT_EQ(std::sscanf(log.c_str() + feedback, "pad 0 feedback: motors %u, %u", &left, &right), 2);
  EXPECT_GT(left, 0u);
  EXPECT_GT(right, 0u);
  EXPECT_NE(log.find("rumble: active channel 0"), std::string::npos);
}

TEST(GrenadeProgramRun, ThePreviewedThrowIsTheThrowAndTheBlastRumblesThePad) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/grenade_gate.txt";
  setup.frames = 1560;
  setup.launch_command = "outpost";
  setup.consoles = {"1230:Input.Grenade", "1500:Input.Rumble"};
  const ProgramRun run = RunGame("grenade_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string& log = run.log;
  const size_t order = log.find("order grenade: type 2 from");
  ASSERT_NE(order, std::string::npos) << log.substr(log.size() > 20000 ? log.size() - 20000 : 0);
  // The cursor console command shows it open, aiming a frag with a path.
  const size_t shown = log.find("grenade cursor: open");
  ASSERT_NE(shown, std::string::npos);
  EXPECT_NE(log.find("type 2", shown), std::string::npos);
  float release[3], launch[3], rest[3];
  ASSERT_TRUE(ReadTriple(log, order, release));
  ASSERT_TRUE(ReadTriple(log, log.find(" at (", order), launch));
  ASSERT_TRUE(ReadTriple(log, log.find("rests at", order), rest));
  // The thrower's grenade leaves with the previewed launch.
  const size_t thrown = log.find("throws its grenade", order);
  ASSERT_NE(thrown, std::string::npos) << log.substr(order, 20000);
  float thrown_launch[3];
  ASSERT_TRUE(ReadTriple(log, thrown, thrown_launch));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(thrown_launch[i], launch[i], 0.006f) << i;
  // It comes down close to where the preview rested (the real grenade
  // rolls on from its first touch, the preview stops there).
  const size_t detonates = log.find("detonates at", thrown);
  ASSERT_NE(detonates, std::string::npos);
  float blast[3];
  ASSERT_TRUE(ReadTriple(log, detonates, blast));
  const float dx = blast[0] - rest[0], dz = blast[2] - rest[2];
  EXPECT_LT(std::sqrt(dx * dx + dz * dz), 2.5f) << "preview " << rest[0] << ", " << rest[2];
  // The blast near the viewer rumbles: the request, then the pad's motors.
  ExpectTheBlastRumblesThePad(log, detonates);
}


// The turn of the block that applied the first "grenade throw" record, and
// the grenade's release point and launch as the projectile logged them.
struct AppliedThrow {
  int turn = -1;
  float at[3] = {0, 0, 0};
  float velocity[3] = {0, 0, 0};
};
AppliedThrow FindAppliedThrow(const std::string& log) {
  AppliedThrow result;
  // The throw's own block: the last block applied before the order was
  // handled that led to the character's throw.
  const size_t thrown = log.find("of kind 1 thrown at");
  if (thrown == std::string::npos) return result;
  const std::regex block(R"(turn (\d+): block of \d+ records applied)");
  const std::string before = log.substr(0, thrown);
  const size_t handled = before.rfind("grenade order: queued CAISoldierGrenadeAction");
  if (handled != std::string::npos) {
    const std::string upto = before.substr(0, handled);
    for (std::sregex_iterator it(upto.begin(), upto.end(), block), end; it != end; ++it)
      result.turn = std::stoi((*it)[1].str());
  }
  ReadTriple(log, thrown, result.at);
  ReadTriple(log, log.find("velocity", thrown), result.velocity);
  return result;
}

// The documented run of "range": 600 frames of "grenade.txt", the cursor shown
// while the first arc is open and at the end, the rumble at the end.
ProgramRunSetup RangeGrenadeRun() {
  return SampleScriptRun("grenade.txt", "range", 600,
                         {"338:Input.Grenade", "595:Input.Grenade", "597:Input.Rumble"});
}

TEST(GrenadeRangeProgramRun, ThePadsThrowLeavesFromThePreviewedPointAndRestsWhereThePreviewRested) {
  const ProgramRun run = RunGame("grenade_range_run", RangeGrenadeRun());
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string& log = run.log;
  // The cursor console command shows it open over a frag with a path.
  const size_t shown = log.find("grenade cursor: open");
  ASSERT_NE(shown, std::string::npos) << log;
  EXPECT_NE(log.find("type 2", shown), std::string::npos);
  std::smatch path;
  ASSERT_TRUE(std::regex_search(log, path, std::regex(R"(grenade cursor: path (\d+) points)")));
  EXPECT_GE(std::stoi(path[1].str()), 3);

  const size_t order = log.find("order grenade: type 2 from");
  ASSERT_NE(order, std::string::npos) << log;
  float release[3], launch[3], rest[3];
  ASSERT_TRUE(ReadTriple(log, order, release));
  ASSERT_TRUE(ReadTriple(log, log.find(" at (", order), launch));
  ASSERT_TRUE(ReadTriple(log, log.find("rests at", order), rest));
  EXPECT_NE(log.find("order grenade: kind 8 appended", order), std::string::npos);
  // The aim was turned and the throw lengthened: it goes west of north,
  // faster than the opening 7.9.
  const float speed = std::sqrt(launch[0] * launch[0] + launch[1] * launch[1] + launch[2] * launch[2]);
  EXPECT_GT(speed, 8.5f);

  // The grenade action throws it: the grenade leaves from the previewed
  // release point with the previewed launch.
  ExpectStepsInOrder(log.substr(order),
                     {"grenade order: queued CAISoldierGrenadeAction", "grenade: unit ", "of kind 1 thrown at",
                      "throws its grenade", "(frag grenade) detonates at"});
  const AppliedThrow thrown = FindAppliedThrow(log);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(thrown.at[i], release[i], 0.006f) << i;
    EXPECT_NEAR(thrown.velocity[i], launch[i], 0.006f) << i;
  }
  // It comes down close to where the preview rested (the preview stops at
  // the first touch, the grenade rolls on a little).
  float blast[3];
  ASSERT_TRUE(ReadTriple(log, log.find("detonates at", log.find("(frag grenade)", order)), blast));
  const float dx = blast[0] - rest[0], dz = blast[2] - rest[2];
  EXPECT_LT(std::sqrt(dx * dx + dz * dz), 2.0f) << "preview " << rest[0] << ", " << rest[2];

  // While the arc was open the aim went out once a turn, never twice in one.
  const std::regex aim(R"(order grenade aim: kind 38 appended at turn (\d+))");
  std::set<int> turns;
  size_t aims = 0;
  for (std::sregex_iterator it(log.begin(), log.end(), aim), end; it != end; ++it, ++aims)
    turns.insert(std::stoi((*it)[1].str()));
  EXPECT_GE(aims, 3u);
  EXPECT_EQ(turns.size(), aims) << "an aim appended twice in one turn";

  // The blast near the viewer rumbles: the request, then the pad's motors.
  ExpectTheBlastRumblesThePad(log, log.find("(frag grenade) detonates at"));
  // Nothing of the grenade path runs as a stand-in.
  EXPECT_EQ(log.find("stand-in: CGrenadeCursor"), std::string::npos);
  EXPECT_EQ(log.find("stand-in: CControllerRumble"), std::string::npos);
  EXPECT_EQ(log.find("stand-in: SimulateThrow"), std::string::npos);
}

TEST(GrenadeRangeProgramRun, TheRecordedThrowReplaysAtTheSameTurnWithEverySyncValueMet) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("grenade_replay_" + std::to_string(std::random_device{}()));
  ProgramRunSetup record = RangeGrenadeRun();
  record.home = home;
  record.consoles = {"595:Net.SaveRecording throw"};
  const ProgramRun live = RunGame("grenade_replay_record", record);
  ASSERT_TRUE(live.exited_cleanly) << live.log;
  ASSERT_NE(live.log.find("Net.SaveRecording: the recording is stored as \"throw\""), std::string::npos)
      << live.log;

  ProgramRunSetup watch;
  watch.home = home;
  watch.script_path = std::string(GAME_TEST_BINARY_DIR "/data/pad.txt");
  watch.frames = 700;
  watch.launch_command = "Default.throw.replay";
  const ProgramRun replay = RunGame("grenade_replay_watch", watch);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(replay.exited_cleanly) << replay.log;
  ASSERT_NE(replay.log.find("replay: controls up"), std::string::npos) << replay.log;
  // No pad drives the replay's grenade cursor: the throw comes from the
  // recording alone, at the turn it was applied live, from the same point
  // with the same launch.
  EXPECT_EQ(replay.log.find("order grenade: type"), std::string::npos);
  const AppliedThrow live_throw = FindAppliedThrow(live.log);
  const AppliedThrow replayed = FindAppliedThrow(replay.log);
  ASSERT_GE(live_throw.turn, 0) << live.log;
  EXPECT_EQ(replayed.turn, live_throw.turn) << replay.log;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(replayed.at[i], live_throw.at[i]) << i;
    EXPECT_EQ(replayed.velocity[i], live_throw.velocity[i]) << i;
  }
  EXPECT_EQ(CountInLog(replay.log, "replay out of"), 0u) << replay.log;
  ExpectRecordedSyncValuesMet(live.log, replay.log);
}

}  // namespace

namespace {

// A pixel of the arc's ribbon: the HUD's orange (226, 138, 12) fading to
// its red (226, 12, 12), blended over the scene (about (185, 152, 101) over
// the sky): bright red well above blue and green. Either byte order of the
// picture's words is taken (red and blue swap).
bool IsArcColour(uint32_t pixel) {
  const int low = static_cast<int>(pixel & 0xFFu), g = static_cast<int>((pixel >> 8) & 0xFFu),
            high = static_cast<int>((pixel >> 16) & 0xFFu);
  auto arc = [g](int r, int b) { return r > 150 && r - b > 70 && g < r - 20; };
  return arc(low, high) || arc(high, low);
}

size_t ArcPixels(const RunPicture& picture) {
  return static_cast<size_t>(std::count_if(picture.pixels.begin(), picture.pixels.end(), IsArcColour));
}

// The documented run (600 frames, offscreen): the second arc is open at
// the last frame and its dashed ribbon is in the picture; the same run
// without the second opening has none of its colour.
TEST(GrenadeRangePictureProgramRun, TheOpenArcIsDrawnAsADashedRibbonInThePicture) {
  ProgramRunSetup open = RangeGrenadeRun();
  ProgramRun run;
  RunPicture with_arc;
  const bool pictured = RunToPicture("grenade_range_picture", open, "grenade.png", &run, &with_arc);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  if (run.log.find("video: offscreen") == std::string::npos) GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(pictured);
  // The log names the open cursor's type, range, elevation and path.
  EXPECT_NE(run.log.find("grenade cursor: open, mode 1, type 2"), std::string::npos) << run.log;
  ProgramRunSetup closed = open;
  closed.script_path.clear();
  std::ifstream in(GAME_TEST_BINARY_DIR "/data/grenade.txt");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("560 ", 0) != 0 && line.rfind("570 ", 0) != 0 && line.rfind("576 ", 0) != 0)
      closed.script += line + "\n";
  ProgramRun plain_run;
  RunPicture without_arc;
  ASSERT_TRUE(RunToPicture("grenade_range_picture_closed", closed, "plain.png", &plain_run, &without_arc));
  const size_t arc = ArcPixels(with_arc), plain = ArcPixels(without_arc);
  EXPECT_GT(arc, plain + 1000) << "arc " << arc << ", without " << plain;
}

}  // namespace
