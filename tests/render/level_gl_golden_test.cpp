// The sample level drawn in 3-D by the OpenGL backend on the program's own
// path: the real level start builds the programs of the words the level's
// materials composed, the real level draw reaches OpenGL through the device
// contract alone, and the start view matches its golden image on every
// start, also after the front end has come between (no stale geometry).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "core/debug/console.h"
#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"

namespace {

class GlGoldenLevelTest : public SampleLevelLogTest {
 protected:
  GlGoldenLevelTest() : SampleLevelLogTest(LogLevel::Info) {}
  void SetUp() override {
    gl_ = platform::MakeSoftwareGlDevice();
    REQUIRE_GL_DEVICE(gl_);
    SampleLevelLogTest::SetUp();
    platform::SetGraphicsDevice(gl_.device.get());
  }
  void TearDown() override {
    if (!gl_.device) return;
    SampleLevelLogTest::TearDown();
    gl_.device.reset();
  }
  // The level from a fixed view over the yard and the bunker, after
  // `frames` frames (the camera has blended there).
  std::vector<uint32_t> PlayOutpost(int frames) {
    EnterGame("outpost");
    EXPECT_TRUE(ExecuteConsoleCommand("Camera.Fixed -4 9 -16 45 -25"));
    for (int i = 0; i < frames; ++i) Frame(33);
    return gl_.device->CaptureFrame();
  }

  platform::SoftwareGl gl_;
};

TEST_F(GlGoldenLevelTest, TheOutpostInThreeDimensionsOnEveryStart) {
  StartUp();
  const std::vector<uint32_t> first = PlayOutpost(30);
  EXPECT_EQ(Logged("material programs built"), 1u) << LogText();
  EXPECT_GT(gl_.device->GeneratedProgramCount(), 0u);
  EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u);
  EXPECT_TRUE(platform::MatchesGolden("level_outpost", first, 640, 480));
  // The light-mapped ground is lit by its light map (not black) below the
  // horizon, under the level's fog and ambient colour; above it the clear
  // colour stays: the fog colour of the level's sky file.
  for (const auto& [x, y] : {std::pair{320u, 400u}, std::pair{40u, 300u}, std::pair{600u, 460u}}) {
    const uint32_t pixel = first[y * 640 + x];
    for (int shift : {16, 8, 0}) EXPECT_GT((pixel >> shift) & 0xFFu, 0x20u) << x << "," << y;
  }
  EXPECT_EQ(first[20 * 640 + 320] & 0xFFFFFFu, 0x96A0AFu);
  // The level's placed pieces are drawn: the wall before the bunker, the
  // skinned figure and the palette prop show dark over the bright ground.
  struct Piece {
    const char* name;
    uint32_t x, y;
  };
  for (const Piece& p : {Piece{"wall", 380, 240}, Piece{"figure", 490, 240}, Piece{"prop", 585, 335}}) {
    const uint32_t pixel = first[p.y * 640 + p.x];
    for (int shift : {16, 8, 0}) EXPECT_LT((pixel >> shift) & 0xFFu, 0x60u) << p.name << " " << std::hex << pixel;
  }
  ReturnToShell();
  const std::vector<uint32_t> again = PlayOutpost(30);
  EXPECT_TRUE(platform::MatchesGolden("level_outpost", again, 640, 480));
  ReturnToShell();
  Quit();
}

// The squad from close by: each soldier's skinned body of thirteen boxes
// stands on its own animated bones, in the bodies' object material (their
// olive vertex colour over the plain cloth, lit by the entry's light, not
// the dark of an untextured crate material).
TEST_F(GlGoldenLevelTest, TheSquadsSkinnedBodiesFromCloseBy) {
  StartUp();
  EnterGame("outpost");
  EXPECT_TRUE(ExecuteConsoleCommand("Camera.Fixed -15.5 1.5 -10 90 -5"));
  for (int i = 0; i < 30; ++i) Frame(33);
  const std::vector<uint32_t> frame = gl_.device->CaptureFrame();
  EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u);
  EXPECT_TRUE(platform::MatchesGolden("level_skinned_bodies", frame, 640, 480));
  auto channel = [](uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFFu); };
  // The two nearest soldiers' chests and thighs: olive, green over red over
  // blue, and bright enough to be lit.
  for (const auto& [x, y] : {std::pair{380u, 250u}, std::pair{510u, 250u}, std::pair{380u, 300u},
                             std::pair{510u, 300u}}) {
    const uint32_t pixel = frame[y * 640 + x];
    EXPECT_GT(channel(pixel, 8), channel(pixel, 16)) << std::hex << pixel << " at " << std::dec << x << "," << y;
    EXPECT_GT(channel(pixel, 16), channel(pixel, 0)) << std::hex << pixel;
    EXPECT_GE(channel(pixel, 8), 0x40) << std::hex << pixel;
  }
  // Between the nearest soldier's legs the ground shows: the legs are two
  // boxes, not one block.
  const uint32_t between = frame[360 * 640 + 384];
  EXPECT_GT(channel(between, 16), 0x80) << std::hex << between;
  ReturnToShell();
  Quit();
}

// Geometry drawn after the opaque light passes is fogged linearly by its
// distance along the view between the fog start and end states, in world
// units; the level's sky file sets them at level start (60 to 320 for the
// outpost). Under that range the bunker at some twenty metres shows its
// vertex colour 0xFF8A8270 times its wood, and the ground's texture pass
// brings in the sand over the light map. (Under the renderer's start-up
// range of 0.2 to 0.8 everything past a metre is the fog colour 0x808080: a
// flat grey bunker, and a texture pass that multiplies the light by one.)
TEST_F(GlGoldenLevelTest, TheOutpostShowsVertexColourAndSandUnderItsFogRange) {
  StartUp();
  const std::vector<uint32_t> frame = PlayOutpost(30);
  auto channel = [](uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFFu); };
  // The bunker's faces: red over blue as its vertex colour has it, darker
  // than the wood alone, never the grey of the fog colour.
  for (const auto& [x, y] : {std::pair{280u, 200u}, std::pair{230u, 170u}, std::pair{350u, 180u}}) {
    const uint32_t pixel = frame[y * 640 + x];
    EXPECT_GT(channel(pixel, 16), channel(pixel, 0) + 0x08) << std::hex << pixel << " at " << std::dec << x << "," << y;
    EXPECT_GE(channel(pixel, 16), channel(pixel, 8)) << std::hex << pixel;
    EXPECT_LT(channel(pixel, 16), 0x80) << std::hex << pixel;
  }
  // The ground: sand times its olive vertex colour under the light map,
  // green and red well above blue; the light map alone is near white.
  for (const auto& [x, y] : {std::pair{320u, 400u}, std::pair{40u, 300u}, std::pair{600u, 460u}}) {
    const uint32_t pixel = frame[y * 640 + x];
    EXPECT_GT(channel(pixel, 8), channel(pixel, 0) + 0x30) << std::hex << pixel << " at " << std::dec << x << "," << y;
    EXPECT_GT(channel(pixel, 16), channel(pixel, 0) + 0x30) << std::hex << pixel;
    EXPECT_LT(channel(pixel, 0), 0xC0) << std::hex << pixel;
  }
  EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u);
  ReturnToShell();
  Quit();
}

}  // namespace
