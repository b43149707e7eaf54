// The game program on the sample level "outpost" with the pad script
// "grenade.txt": at the gate's approach the right trigger opens the grenade
// arc, the stick turns and lengthens it, and letting go throws. The order
// carries exactly the preview's release point and launch, the thrower's
// grenade leaves with that launch and comes down where the preview rested,
// the arc is drawn each frame while aiming, and the blast rumbles the pad.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "shell/program_run_support.h"

namespace {

// The three numbers of the first "(x, y, z)" at or after `from`.
bool ReadTriple(const std::string& log, size_t from, float out[3]) {
  const size_t open = log.find('(', from);
  return open != std::string::npos && std::sscanf(log.c_str() + open, "(%f, %f, %f)", &out[0], &out[1], &out[2]) == 3;
}

TEST(GrenadeProgramRun, ThePreviewedThrowIsTheThrowAndTheBlastRumblesThePad) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/grenade.txt";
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

}  // namespace
