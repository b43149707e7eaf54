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
  // horizon; above it the clear colour stays.
  for (const auto& [x, y] : {std::pair{320u, 400u}, std::pair{40u, 300u}, std::pair{600u, 460u}}) {
    const uint32_t pixel = first[y * 640 + x];
    for (int shift : {16, 8, 0}) EXPECT_GT((pixel >> shift) & 0xFFu, 0x80u) << x << "," << y;
  }
  EXPECT_EQ(first[20 * 640 + 320] & 0xFFFFFFu, 0u);
  ReturnToShell();
  const std::vector<uint32_t> again = PlayOutpost(30);
  EXPECT_TRUE(platform::MatchesGolden("level_outpost", again, 640, 480));
  ReturnToShell();
  Quit();
}

}  // namespace
