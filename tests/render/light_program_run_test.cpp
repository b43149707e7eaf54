// The real program on "outpost" drawn by the OpenGL backend offscreen, with
// the debug console's test figure standing 5 units ahead of the camera and
// a red light placed between the camera and the figure: the light's colour
// is on the figure in the picture; a light of half a second is listed while
// it lives, gone from the list afterwards, and leaves the picture as it was
// without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/program_run_picture.h"

namespace {

int LightChannel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFFu); }

// The camera outside the yard looking south over open ground; the figure
// stands at (-16, 0, -30), the light 2 units in front of it.
constexpr const char* kCamera = "Camera.Fixed -16 1 -25 -90 0";
constexpr const char* kSteadyLight = "61:Render.Light -16 1 -28 4 0 FF2020";
constexpr const char* kShortLight = "61:Render.Light -16 1 -28 4 0.5 FF2020";

class LightProgramRun : public ::testing::Test {
 protected:
  bool Run(const std::string& name, const std::vector<std::string>& consoles, ProgramRun* run, RunPicture* picture) {
    ProgramRunSetup setup;
    setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
    setup.frames = 110;
    setup.launch_command = "outpost";
    setup.consoles = {kCamera, "60:Char.Spawn"};
    for (const std::string& console : consoles) setup.consoles.push_back(console);
    return RunToPicture(name, setup, "light.png", run, picture);
  }
  static int Differing(const RunPicture& a, const RunPicture& b, uint32_t x0, uint32_t y0, uint32_t x1,
                       uint32_t y1) {
    int n = 0;
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1; ++x) n += (a.At(x, y) & 0xFFFFFFu) != (b.At(x, y) & 0xFFFFFFu);
    return n;
  }
};

TEST_F(LightProgramRun, ARedLightReddensTheFigureAndAShortOneLeavesNothingBehind) {
  ProgramRun lit_run, none_run, short_run;
  RunPicture lit, none, gone;
  if (!Run("light_lit_run", {kSteadyLight, "62:Render.Lights"}, &lit_run, &lit))
    GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(Run("light_none_run", {}, &none_run, &none));
  ASSERT_TRUE(Run("light_short_run", {kShortLight, "63:Render.Lights", "100:Render.Lights"}, &short_run, &gone));
  for (const ProgramRun* run : {&lit_run, &none_run, &short_run})
    EXPECT_EQ(run->log.find("cannot be drawn with"), std::string::npos) << run->log;

  // The console made a static light (persistent, lighting the placed
  // objects) and lists it with its radius and red colour.
  ExpectStepsInOrder(lit_run.log, {"Render.Light: radius 4.00 at (-16.00 1.00 -28.00) for the level, flags 00140001",
                                   "Render.Lights: ", "  4.000 ", "(1.00 0.13 0.13 1.00)",
                                   "screenshot written to light.png"});
  // The figure's front faces the light: many of its pixels turn red (red
  // well up, green not), and nothing but the figure changes.
  const int figure = Differing(lit, none, 280, 140, 360, 330);
  EXPECT_GT(figure, 1500) << figure;
  EXPECT_EQ(Differing(lit, none, 0, 0, 640, 480), figure);
  int reddened = 0;
  for (uint32_t y = 140; y < 330; ++y)
    for (uint32_t x = 280; x < 360; ++x) {
      const uint32_t a = lit.At(x, y), b = none.At(x, y);
      reddened += LightChannel(a, 16) > LightChannel(b, 16) + 40 && LightChannel(a, 8) <= LightChannel(b, 8) + 20;
    }
  EXPECT_GT(reddened, 1000) << reddened;

  // The half-second light: listed at frame 63 with its lifetime, gone from
  // the list at frame 100, and the picture is the one without it.
  const size_t first = short_run.log.find("console: Render.Lights: ");
  ASSERT_NE(first, std::string::npos) << short_run.log;
  const size_t second = short_run.log.find("console: Render.Lights: ", first + 1);
  ASSERT_NE(second, std::string::npos) << short_run.log;
  const std::string during = short_run.log.substr(first, second - first);
  EXPECT_NE(during.find("/0.50 "), std::string::npos) << during;
  const std::string after = short_run.log.substr(second, short_run.log.find("screenshot written", second) - second);
  EXPECT_EQ(after.find("/0.50 "), std::string::npos) << after;
  EXPECT_EQ(Differing(gone, none, 0, 0, 640, 480), 0);
}

}  // namespace
