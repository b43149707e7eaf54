// The real program on the sample level "outpost" with OpenGL offscreen and
// the test figure of the debug console: placed at the camera's look-at point
// it idles on the ground in the picture; dropped from 10 units and sent limp
// it lands, goes limp, loses its motor and lies on the ground. The camera
// stands outside the yard looking south over open ground, where its forward
// ray meets nothing and the look-at point is 5 units ahead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "game_test_paths.h"
#include "shell/program_run_picture.h"

namespace {

using Picture = RunPicture;

int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFFu); }

// The figure's uniform is a dark camouflage; the ground is a light olive.
// The sky above the horizon can be as dark as the uniform: the tests tell
// the figure from it by a picture of the same run without the figure.
bool Cloth(uint32_t pixel) { return Channel(pixel, 8) < 0x60 && Channel(pixel, 16) < 0x60; }

constexpr const char* kOpenGroundCamera = "Camera.Fixed -16 1 -25 -90 0";

class CharacterProgramRun : public ::testing::Test {
 protected:
  // Runs outpost offscreen for `frames` with the console commands and reads
  // its screenshot; false (skipped) without offscreen OpenGL.
  bool Run(const std::string& name, int frames, const std::vector<std::string>& consoles, ProgramRun* run,
           Picture* picture) {
    ProgramRunSetup setup;
    setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
    setup.frames = frames;
    setup.launch_command = "outpost";
    // Without the screen bloom: its glow would spread the figure's
    // difference past its outline and tint its uniform.
    setup.consoles = {kOpenGroundCamera, "Effects.Bloom off"};
    for (const std::string& console : consoles) setup.consoles.push_back("60:" + console);
    return RunToPicture(name, setup, "figure.png", run, picture);
  }
  // Pixels that differ between two pictures inside [x0, x1) x [y0, y1).
  static int Differing(const Picture& a, const Picture& b, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    int n = 0;
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1; ++x) n += (a.At(x, y) & 0xFFFFFFu) != (b.At(x, y) & 0xFFFFFFu);
    return n;
  }
};

TEST_F(CharacterProgramRun, TheSpawnedFigureIdlesOnTheGroundAtTheLookAtPoint) {
  ProgramRun with_run, without_run;
  Picture with, without;
  if (!Run("figure_idle_run", 120, {"Char.Spawn"}, &with_run, &with)) GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(Run("figure_none_run", 120, {}, &without_run, &without));
  // The set the figure plays was read at level start; the figure stands on
  // the ground (y 0) in the idle.
  ExpectStepsInOrder(with_run.log, {"animation set soldier: 21 bones", "Char.Spawn: soldier at (", ", 0.000, ",
                                    "screenshot written to figure.png"});
  // The figure is the only difference: a standing shape about the centre
  // of the picture, about the horizon and down toward the ground, and
  // nothing elsewhere changed.
  const int centre = Differing(with, without, 280, 140, 360, 480);
  EXPECT_GT(centre, 1500) << centre;
  EXPECT_EQ(Differing(with, without, 0, 0, 640, 480), centre);
  // Its uniform stands in the centre column: cloth-coloured pixels that the
  // figure put there (the sky behind its upper body may be as dark).
  int cloth = 0;
  for (uint32_t y = 180; y < 250; ++y) cloth += Cloth(with.At(320, y)) && with.At(320, y) != without.At(320, y);
  EXPECT_GT(cloth, 40) << cloth;
}

TEST_F(CharacterProgramRun, TheFigureDroppedAndSentLimpLandsLosesItsMotorAndLiesOnTheGround) {
  ProgramRun run, without_run;
  Picture limp, without;
  if (!Run("figure_limp_run", 240, {"Char.Spawn 10", "Char.Limp 2"}, &run, &limp))
    GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(Run("figure_none_limp_run", 240, {}, &without_run, &without));
  // The figure's own lines: placed 10 above the ground, landing on the level
  // mesh (layer 12), limp with its motor fading 10, 5, 0, and at rest low.
  const size_t at = run.log.find("Char.Spawn: soldier at (");
  ASSERT_NE(at, std::string::npos) << run.log;
  ASSERT_NE(run.log.find(", 10.000, ", at), std::string::npos) << run.log.substr(at, 80);
  // The figure is the last character made: its hash is on the first landing
  // line after the spawn.
  const size_t land_at = run.log.find("lands at", at);
  ASSERT_NE(land_at, std::string::npos) << run.log;
  const size_t line_start = run.log.rfind("character 0x", land_at);
  ASSERT_NE(line_start, std::string::npos);
  const std::string figure = run.log.substr(line_start, 20);  // "character 0x12345678"
  ExpectStepsInOrder(run.log, {"Char.Spawn 10", "Char.Limp 2", (figure + " lands at").c_str(),
                               (figure + " goes limp: motor 10.0").c_str(), (figure + ": ragdoll motor at 5").c_str(),
                               (figure + ": ragdoll motor at 0").c_str(), "screenshot written to figure.png"});
  const size_t rest = run.log.rfind(figure + ": ragdoll at rest at (");
  ASSERT_NE(rest, std::string::npos) << run.log;
  // Lying: its centre of gravity rests within 0.3 of the ground.
  const std::string where = run.log.substr(rest, run.log.find('\n', rest) - rest);
  float x = 0.0f, y = 1.0f, z = 0.0f;
  ASSERT_EQ(std::sscanf(where.c_str() + where.find('(') + 1, "%f, %f, %f", &x, &y, &z), 3) << where;
  EXPECT_LT(y, 0.3f) << where;
  // In the picture no figure stands at the look-at point any more: the
  // centre column at standing height shows no cloth the figure put there
  // (the sky behind it may be as dark: the same run without the figure
  // tells them apart), the ground below it does (the figure lies there).
  int standing = 0, lying = 0;
  for (uint32_t y_px = 180; y_px < 250; ++y_px)
    standing += Cloth(limp.At(320, y_px)) && limp.At(320, y_px) != without.At(320, y_px);
  for (uint32_t y_px = 270; y_px < 340; ++y_px)
    for (uint32_t x_px = 260; x_px < 400; x_px += 4)
      lying += Cloth(limp.At(x_px, y_px)) && limp.At(x_px, y_px) != without.At(x_px, y_px);
  EXPECT_LT(standing, 10) << standing;
  EXPECT_GT(lying, 200) << lying;
}

}  // namespace
