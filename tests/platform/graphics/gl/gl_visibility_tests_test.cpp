// Visibility tests of the OpenGL backend on llvmpipe as the level render
// issues them: occluders drawn into depth with colour writes off, then each
// test's box drawn against that depth between Begin and End under its
// index, the counts read a frame later. A box hidden behind the wall counts
// 0 samples, one that shows 11 pixels counts 11 (10 is the culling
// threshold), and an index never begun answers visible with a counted
// violation instead of a wait.
#include <chrono>
#include <thread>
#include <gtest/gtest.h>

#include <vector>

#include "scene_2d.h"
#include "software_gl.h"

namespace platform {
namespace {

class GlVisibilityTestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gl_ = MakeSoftwareGlDevice();
    REQUIRE_GL_DEVICE(gl_);
    IGraphicsDevice& d = *gl_.device;
    d.Clear(kClearColour | kClearDepth | kClearStencil, 0xFF000000u, 1.0f, 0);
    d.SetPixelShader(nullptr);
    scene::Prepare2D(d);
    d.SetRenderState(scene::rs::kZEnable, 1);
    d.SetRenderState(scene::rs::kZFunc, 0x203);
    // Colour writes stay off for the occluders and the tests.
    d.SetRenderState(scene::rs::kColourWrite, 0);
  }
  GlGraphicsDevice& D() { return *gl_.device; }
  // A pre-transformed rectangle at depth z.
  void Rect(float x, float y, float w, float h, float z) { scene::Quad(D(), x, y, w, h, 0xFFFFFFFFu, 0, 0, 1, 1, z); }
  void Test(uint32_t index, float x, float y, float w, float h, float z) {
    D().BeginVisibilityTest();
    Rect(x, y, w, h, z);
    D().EndVisibilityTest(index);
  }
  uint32_t Read(uint32_t index) {
    uint32_t pixels = 0xDEADu;
    // An unready result is answered at once after a flush; the test polls
    // as the level render does, resting a millisecond between polls so that
    // a loaded machine's driver gets the time to finish (at most 10 s).
    for (int polls = 0; polls < 10000 && !D().GetVisibilityTestResult(index, &pixels); ++polls) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pixels;
  }

  SoftwareGl gl_;
};

TEST_F(GlVisibilityTestsTest, HiddenBoxesCountNothingAndShownPixelsCountThemselves) {
  IGraphicsDevice& d = D();
  // The wall: written into depth only.
  d.SetRenderState(scene::rs::kZWrite, 1);
  Rect(200, 140, 240, 200, 0.2f);
  d.SetRenderState(scene::rs::kZWrite, 0);
  Test(1, 260, 180, 120, 120, 0.8f);  // behind the wall
  Test(2, 20, 20, 11, 1, 0.5f);       // 11 pixels in the open
  Test(3, 20, 40, 10, 1, 0.5f);       // 10 pixels: the threshold
  Test(4, 190, 200, 20, 1, 0.8f);     // half behind the wall's left edge
  Test(5, 300, 200, 20, 20, 0.1f);    // in front of the wall
  d.Present();
  // Read a frame later, through the device.
  EXPECT_EQ(Read(1), 0u);
  EXPECT_EQ(Read(2), 11u);
  EXPECT_EQ(Read(3), 10u);
  EXPECT_EQ(Read(4), 10u);
  EXPECT_EQ(Read(5), 400u);
  // Nothing was drawn into the picture.
  const std::vector<uint32_t> frame = scene::Frame(d);
  EXPECT_EQ(frame[300 * 640 + 320] & 0xFFFFFFu, 0u);
  EXPECT_EQ(D().Recorder().ViolationCount(), 0u);
}

// An index reused the next frame reads the new test's count.
TEST_F(GlVisibilityTestsTest, AnIndexReusedReadsItsLatestTest) {
  Test(9, 0, 0, 11, 1, 0.5f);
  D().Present();
  EXPECT_EQ(Read(9), 11u);
  Test(9, 0, 0, 30, 2, 0.5f);
  D().Present();
  EXPECT_EQ(Read(9), 60u);
  EXPECT_EQ(D().Recorder().ViolationCount(), 0u);
}

// A result asked for an index that was never begun would never come: it
// answers visible at once, and the device counts a violation.
TEST_F(GlVisibilityTestsTest, AnIndexNeverBegunAnswersVisibleAndIsCounted) {
  uint32_t pixels = 0;
  EXPECT_TRUE(D().GetVisibilityTestResult(77, &pixels));
  EXPECT_GT(pixels, 10u);
  EXPECT_EQ(D().Recorder().ViolationCount(), 1u);
  // An index whose result was read already is not begun again either.
  Test(78, 0, 0, 11, 1, 0.5f);
  EXPECT_EQ(Read(78), 11u);
  EXPECT_TRUE(D().GetVisibilityTestResult(78, &pixels));
  EXPECT_GT(pixels, 10u);
  EXPECT_EQ(D().Recorder().ViolationCount(), 2u);
  D().Recorder().ClearViolations();
}

}  // namespace
}  // namespace platform
