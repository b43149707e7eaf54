// The game program on the sample level "outpost", drawn by the OpenGL
// backend offscreen: the camera first looks east while the ravens and
// chickens spawn out of its sight, then turns north-west over the ravens'
// field, and a burst goes into the ground between the ravens and the
// chickens:
//   game --video offscreen --launch-command outpost
//        --console "Camera.Fixed -20 1.5 -6 0 0"
//        --console "110:Camera.Fixed -17 4 -5 220 8"
//        --console "120:Weapon.Fire M4 -22 1.5 -6 -30 0 -4" --frames 240
//        --screenshot birds.png
// Four seconds after the shot the startled ravens are in the air over the
// field, drawn with their wings; the picture matches its golden.
// "Effects.Animals" lists the animals before the shot and after it.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "platform/graphics/gl/golden_image.h"
#include "shell/program_run_picture.h"

namespace {

// The flying count of the `index`-th listing of the ravens' emitter.
int RavensFlying(const std::string& log, int index) {
  std::istringstream in(log);
  int seen = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find("[Animals] ") == std::string::npos || line.find(" Ravens at (") == std::string::npos) continue;
    if (seen++ != index) continue;
    const size_t colon = line.find("): ");
    int alive = -1, limit = -1, flying = -1;
    if (colon == std::string::npos ||
        std::sscanf(line.c_str() + colon + 3, "%d alive (limit %d), %d flying", &alive, &limit, &flying) != 3)
      return -1;
    return flying;
  }
  return -1;
}

TEST(AmbientAnimalsPictureProgramRun, StartledRavensInFlightOverTheirFieldMatchTheGolden) {
  ProgramRunSetup setup;
  setup.frames = 240;
  setup.launch_command = "outpost";
  setup.consoles = {"Camera.Fixed -20 1.5 -6 0 0", "110:Camera.Fixed -17 4 -5 220 8", "112:Effects.Animals",
                    "120:Weapon.Fire M4 -22 1.5 -6 -30 0 -4", "239:Effects.Animals"};
  ProgramRun run;
  RunPicture picture;
  const bool pictured = RunToPicture("animals_picture", setup, "birds.png", &run, &picture);
  if (run.log.find("video: offscreen") == std::string::npos) GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(pictured) << run.log;
  // None flew before the shot; some are in the air when the picture is
  // taken.
  EXPECT_EQ(RavensFlying(run.log, 0), 0) << run.log;
  EXPECT_GT(RavensFlying(run.log, 1), 0) << run.log;
  EXPECT_NE(run.log.find("screenshot written to birds.png"), std::string::npos);
  EXPECT_TRUE(platform::MatchesGolden("outpost_birds", picture.pixels, picture.width, picture.height));
}

}  // namespace
