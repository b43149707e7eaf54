// The program itself on the sample levels "glsynth" and "outpost" for 300
// frames, drawn offscreen by the OpenGL backend through each level's own
// frame (the outpost driven by the pad script of the victory run): nothing
// the level render issues is left undrawn or refused, the last frame matches
// its golden, and the run's synchronisation values are those of the same
// run on the headless device: drawing changes no game state.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game_test_paths.h"
#include "platform/graphics/gl/golden_image.h"
#include "shell/program_run_picture.h"
#include "shell/sync_values.h"

namespace {

struct LevelRun {
  const char* level;
  const char* script;  // a pad script of the sample data; nullptr: a pad that only joins
};

ProgramRunSetup EffectsSetup(const LevelRun& run) {
  ProgramRunSetup setup;
  if (run.script != nullptr) setup.script_path = std::string(GAME_TEST_BINARY_DIR "/data/") + run.script;
  else setup.script = "1 0 insert\n";
  setup.frames = 300;
  setup.launch_command = run.level;
  return setup;
}

class GlEffectsProgramRun : public ::testing::TestWithParam<LevelRun> {};

TEST_P(GlEffectsProgramRun, TheLevelsOwnFrameDrawsItsEffectsAndTheSyncValuesAreTheHeadlessRuns) {
  const LevelRun& level = GetParam();
  ProgramRun run;
  RunPicture picture;
  if (!RunToPicture(std::string("gl_effects_") + level.level, EffectsSetup(level), "effects.png", &run, &picture))
    GTEST_SKIP() << "no offscreen OpenGL here";
  EXPECT_NE(run.log.find(std::string(level.level) + ": "), std::string::npos) << run.log;
  for (const char* fault : {"not drawn yet", "cannot be drawn with", "no OpenGL implementation",
                            "the program generator does not know", "cannot be built", "is refused"})
    EXPECT_EQ(run.log.find(fault), std::string::npos) << fault << "\n" << run.log;
  // A picture of the level, not one colour: tens of colours, and the sky's
  // top rows differ from the ground's bottom ones.
  std::set<uint32_t> colours;
  for (uint32_t pixel : picture.pixels) colours.insert(pixel & 0xFFFFFFu);
  EXPECT_GT(colours.size(), 40u);
  int differing = 0;
  for (uint32_t x = 0; x < 640; x += 8) differing += !platform::Near(picture.At(x, 4), picture.At(x, 475), 8);
  EXPECT_GT(differing, 40);
  EXPECT_TRUE(platform::MatchesGolden(std::string("effects_") + level.level, picture.pixels, picture.width,
                                      picture.height));
  // The same run on the headless device writes the same values at the
  // same game times.
  const ProgramRun headless = RunGame(std::string("gl_effects_headless_") + level.level, EffectsSetup(level));
  ASSERT_TRUE(headless.exited_cleanly) << headless.log;
  const std::vector<std::string> drawn = SyncValues(run.log, "sync record");
  const std::vector<std::string> plain = SyncValues(headless.log, "sync record");
  ASSERT_GE(drawn.size(), 8u) << run.log;  // one a second of game time
  EXPECT_EQ(drawn, plain);
}

INSTANTIATE_TEST_SUITE_P(SampleLevels, GlEffectsProgramRun,
                         ::testing::Values(LevelRun{"glsynth", nullptr}, LevelRun{"outpost", "win.txt"}),
                         [](const ::testing::TestParamInfo<LevelRun>& info) { return std::string(info.param.level); });

}  // namespace
