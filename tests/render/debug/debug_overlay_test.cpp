/*
 * Queues debug text, lines, spheres, boxes and triangles and checks what a flush sends to a
 * recording graphics device. The drawing calls add records to shared queues, and the flush draws
 * them through the current renderer and empties them. Because these queues outlive a test, the
 * fixture installs its own device and renderer, initialises the debug drawing and flushes once
 * before it starts recording. Some tests read the queues before the flush, others count the
 * recorded draw calls after it.
 */
#include "render/debug/debug_overlay.h"

#include <gtest/gtest.h>

#include "core/text/crc_string.h"
#include "render/font_test_support.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/debug/console_canvas.h"
#include "platform/graphics/device_call.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/debug_batches.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"

namespace {

// The overlay draws through the renderer on a recording device: a draw's
// vertex count and, for its material, whether depth testing was on.
struct OverlayDraw {
  uint32_t vertices;
  // The primitive type, taken from the draw call's first argument.
  uint32_t type;
};

class DebugOverlayTest : public ::testing::Test {
 protected:
  // The order matters: the device and the renderer must be in place before the debug drawing is
  // initialised, and recording starts last so that setup calls are not counted.
  void SetUp() override {
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    renderer_->InitStateCache();
    SetRenderer(renderer_.get());
    camera_ = renderer_->CreateCamera(1.0f, 1.0f, 100.0f, 1.0f);
    renderer_->SetMainCamera(camera_);
    DebugDrawInit();
    DebugDrawFlush();  // empties whatever earlier tests left queued
    device_.SetRecordCalls(true);
    device_.ClearCalls();
  }
  // The debug drawing and the fonts are shut down while the renderer and the device still exist,
  // and the previous device is restored after the renderer is gone.
  void TearDown() override {
    DebugDrawShutdown();
    CFontManager::Shutdown();
    renderer_->SetMainCamera(nullptr);
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelStateCaches();
    SetRenderer(previous_renderer_);
    renderer_.reset();
    platform::SetGraphicsDevice(previous_device_);
  }
  std::vector<OverlayDraw> Draws() const {
    std::vector<OverlayDraw> draws;
    for (const platform::DeviceCall& call : device_.Calls()) {
      // Picks out the plain vertex draws. Text goes through indexed draws and does not appear in
      // this list.
      if (call.op == platform::DeviceOp::kDrawVertices) draws.push_back({call.args[2], call.args[0]});
    }
    return draws;
  }

  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
  VornCamera* camera_ = nullptr;
};

TEST_F(DebugOverlayTest, The33rdLineOfAFrameIsDroppedAndAFlushStartsAgain) {
  const uint32_t white = 0xFFFFFFFFu;
  for (int i = 0; i < 33; ++i) DebugPrintLine(white, "line %d", i);
  EXPECT_EQ(DebugTextLineCount(), 32);
  EXPECT_STREQ(DebugTextLine(31), "line 31");
  EXPECT_EQ(DebugTextLine(32), nullptr);
  // Text starts at y = 50 and, with no font cached, moves down 16 per line. The dropped line adds
  // nothing, so the result is 562, not 578.
  EXPECT_EQ(DebugGetTextY(), 50 + 32 * 16);
  DebugDrawFlush();
  EXPECT_EQ(DebugTextLineCount(), 0);
  DebugPrintLine(white, "again");
  EXPECT_STREQ(DebugTextLine(0), "again");
}

TEST_F(DebugOverlayTest, LinesAreCutAt255Characters) {
  const std::string long_text(400, 'x');
  DebugPrintLine(0xFFFFFFFFu, "%s", long_text.c_str());
  // The text is cut, not refused: the first 255 of the 400 characters are kept.
  EXPECT_EQ(std::string(DebugTextLine(0)), long_text.substr(0, 255));
}

// Each line is drawn in the first font found, with a shadow in black at the
// line's alpha (two text draws), one font line height below the last.
TEST_F(DebugOverlayTest, TextIsDrawnWithTheFirstFontFoundAndItsLineHeight) {
  TestPackage package({{"BookAntiguaBold12.fnt", TestFontFile(TestFontCharacters(), 8, 12)}});
  CFontManager::Init(0, nullptr, false, 1.0f);
  ASSERT_NE(CFontManager::FindOrLoad(CrcString(0, "BookAntiguaBold12")), nullptr);
  // Loading the font comes first, so its device calls are cleared away before the flush is
  // measured.
  device_.ClearCalls();
  const uint32_t red = 0x80FF0000u, green = 0xFF00FF00u;
  DebugPrintLine(red, "one");
  DebugPrintLine(green, "two %s", "b");
  EXPECT_EQ(DebugGetTextY(), 50 + 2 * 16);  // no font found yet
  DebugDrawFlush();
  // The package has no font of this name, so the search has to go on to one that exists.
  EXPECT_EQ(FindDebugFont("CONSOLE"), nullptr);
  ASSERT_NE(FindDebugFont("BookAntiguaBold12"), nullptr);
  size_t texts = 0;
  for (const platform::DeviceCall& call : device_.Calls()) texts += call.op == platform::DeviceOp::kDrawIndexedVertices;
  // Two lines with two draws each, the shadow and the text.
  EXPECT_EQ(texts, 4u);
  // The font stays cached, and the next y uses its height.
  for (int i = 0; i < 3; ++i) DebugPrintLine(red, "x");
  // 50 + 3 x 12 = 86, where the default step of 16 would give 98. The font was found during the
  // first flush.
  EXPECT_EQ(DebugGetTextY(), 50 + 3 * 12);
  DebugDrawFlush();
}

TEST_F(DebugOverlayTest, WithoutAFontLinesAreSkippedButStillCleared) {
  DebugPrintLine(0xFFFFFFFFu, "lost");
  DebugDrawFlush();
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(DebugTextLineCount(), 0);
  EXPECT_EQ(DebugGetTextY(), 50);
}

// A full queue keeps its first records and merely counts the later ones. The total count tells the
// flush that more room was wanted.
TEST_F(DebugOverlayTest, FullQueuesKeepCountingButStoreAndDrawOnlyTheirCapacity) {
  BoundedRecordList<DebugSegmentRecord>& segments = DebugSegmentQueue(false);
  for (uint32_t i = 0; i < kDebugSegmentCapacity + 5; ++i)
    DebugDrawSegment({float(i), 0, 0}, {0, 0, 0}, i, false);
  EXPECT_EQ(segments.Count(), kDebugSegmentCapacity + 5);
  EXPECT_EQ(segments.StoredCount(), kDebugSegmentCapacity);
  // The colour holds the loop number, so the last stored record proves that the five extra
  // segments did not replace earlier ones.
  EXPECT_EQ(segments.Records()[kDebugSegmentCapacity - 1].colour, kDebugSegmentCapacity - 1);
  DebugDrawFlush();
  // Drawn in chunks of 512 segments; the queue then grows for the next
  // frames and empties.
  const std::vector<OverlayDraw> draws = Draws();
  ASSERT_EQ(draws.size(), kDebugSegmentCapacity / kDebugBatchChunk);
  // A segment has two vertices, so a full chunk of 512 gives 1024.
  for (const OverlayDraw& d : draws) EXPECT_EQ(d.vertices, 2 * kDebugBatchChunk);
  EXPECT_EQ(segments.Count(), 0u);
  // Capacity grows by 256 after an overflow, although five more places would have been enough.
  EXPECT_EQ(segments.Capacity(), kDebugSegmentCapacity + 256);
}

// Records are queued in a mixed order to show that the flush follows its own. The numbers of
// segments differ, one with the flag false and two with it true, so their draws can be told apart
// by 2 and 4 vertices.
TEST_F(DebugOverlayTest, FlushDrawsTheQueuesInOrderThroughTheRenderer) {
  DebugDrawScreenLine(0, 0, 10, 10, 1);
  DebugDrawSphere({0, 0, 0}, 1, 1, true);
  DebugDrawSegment({0, 0, 0}, {1, 1, 1}, 1, true);
  DebugDrawSegment({0, 0, 0}, {1, 1, 1}, 1, true);
  DebugDrawSphere({0, 0, 0}, 1, 1, false);
  DebugDrawSegment({0, 0, 0}, {1, 1, 1}, 1, false);
  DebugDrawTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1);
  DebugDrawFlush();
  // Triangles; depth-tested segments and circles; overlay segments and
  // circles; screen lines.
  const std::vector<OverlayDraw> draws = Draws();
  // A flag of false means depth-tested and comes first; true means overlay. The screen line comes
  // last with its own two vertices.
  const std::vector<uint32_t> expected = {3, 2, 2 * kDebugCircleSegments, 4, 2 * kDebugCircleSegments, 2};
  ASSERT_EQ(draws.size(), expected.size());
  for (size_t i = 0; i < draws.size(); ++i) EXPECT_EQ(draws[i].vertices, expected[i]) << i;
  EXPECT_EQ(draws[0].type, static_cast<uint32_t>(platform::Primitive::kTriangleList));
  EXPECT_EQ(draws[5].type, static_cast<uint32_t>(platform::Primitive::kLineList));
  // The screen lines are transformed positions (four floats) and a colour:
  // their stream's stride is 20, the others' 16.
  std::vector<uint32_t> strides;
  for (const platform::DeviceCall& call : device_.Calls())
    if (call.op == platform::DeviceOp::kSetStreamSource && call.args[0] == 0) strides.push_back(call.args[3]);
  ASSERT_FALSE(strides.empty());
  EXPECT_EQ(strides.back(), 20u);
  EXPECT_EQ(strides.front(), 16u);
  EXPECT_EQ(device_.ViolationCount(), 0u);

  // Shutdown releases the three materials; a flush after it draws nothing.
  DebugDrawShutdown();
  device_.ClearCalls();
  DebugDrawSegment({0, 0, 0}, {1, 1, 1}, 1, false);
  DebugDrawFlush();
  EXPECT_TRUE(Draws().empty());
}

// After a shutdown the queue has no room: the sphere still raises the count, nothing is stored,
// and the flush must cope with a count above the stored number.
TEST_F(DebugOverlayTest, WithoutInitRecordsAreCountedButNotStored) {
  DebugDrawShutdown();
  DebugDrawSphere({0, 0, 0}, 1, 1, false);
  EXPECT_EQ(DebugSphereQueue(false).Count(), 1u);
  EXPECT_EQ(DebugSphereQueue(false).StoredCount(), 0u);
  DebugDrawFlush();
  EXPECT_TRUE(Draws().empty());
}

// The half extents 1, 2, 3 lie along the matrix's own axes. After the quarter turn the first runs
// along world z and the third along world x, so the corners are at 10 ± 3, ± 2 and ± 1.
TEST_F(DebugOverlayTest, BoxHasTwelveEdgesAlongTheScaledAxes) {
  // Axes rotated a quarter turn about y, origin at (10, 0, 0).
  const DebugMatrix m = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 0, 0, 1};
  DebugDrawBox({1, 2, 3}, m, 7, true);
  const auto& q = DebugSegmentQueue(true);
  ASSERT_EQ(q.Count(), 12u);
  // Counts how often a corner is an end of an edge. Twelve edges have 24 ends, which is 8 corners
  // x 3. The coordinates are small whole numbers, so exact floats work as map keys.
  std::map<std::vector<float>, int> corner_uses;
  std::map<float, int> lengths;
  for (uint32_t i = 0; i < q.Count(); ++i) {
    const DebugSegmentRecord& s = q.Records()[i];
    EXPECT_EQ(s.colour, 7u);
    corner_uses[{s.start[0], s.start[1], s.start[2]}]++;
    corner_uses[{s.end[0], s.end[1], s.end[2]}]++;
    float d2 = 0;
    for (int k = 0; k < 3; ++k) d2 += (s.end[k] - s.start[k]) * (s.end[k] - s.start[k]);
    lengths[d2]++;
  }
  ASSERT_EQ(corner_uses.size(), 8u);
  for (const auto& [corner, uses] : corner_uses) {
    EXPECT_EQ(uses, 3);
    EXPECT_EQ(std::abs(corner[0] - 10.0f), 3.0f);  // z axis half extent along world x
    EXPECT_EQ(std::abs(corner[1]), 2.0f);
    EXPECT_EQ(std::abs(corner[2]), 1.0f);
  }
  // Squared full edge lengths: 2 x 2 = 4, 4 x 4 = 16 and 6 x 6 = 36, four edges of each.
  EXPECT_EQ(lengths, (std::map<float, int>{{4.0f, 4}, {16.0f, 4}, {36.0f, 4}}));
}

TEST_F(DebugOverlayTest, AxesAreTenthLengthColouredAndSkippedWhenBehindOrWithoutRadius) {
  DebugObjectBounds object{{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 0, 0, 1}, {1, 1, 1}, 1.0f, {5, 0, 0}};
  DebugCameraView camera{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {}, 640, 480};
  DebugDrawAxes(object, camera, false);
  const auto& q = DebugSegmentQueue(false);
  ASSERT_EQ(q.Count(), 3u);
  const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  for (int axis = 0; axis < 3; ++axis) {
    const DebugSegmentRecord& s = q.Records()[axis];
    EXPECT_EQ(s.colour, colours[axis]);
    EXPECT_EQ(s.start[0], 5.0f);
    // The matrix rows have lengths 2, 3 and 4. A tenth of each is added to the origin at x = 5,
    // giving for example 5 + 0.2 = 5.2.
    const float expected_end[3][3] = {{5.2f, 0, 0}, {5, 0.3f, 0}, {5, 0, 0.4f}};
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(s.end[k], expected_end[axis][k]);
  }
  DebugDrawFlush();

  object.world[12] = -1.0f;  // dot product exactly -1: still drawn
  DebugDrawAxes(object, camera, false);
  // The flush emptied the queue, so these three segments are new. Without another flush, an
  // unchanged count of 3 below means that nothing was added.
  EXPECT_EQ(q.Count(), 3u);
  object.world[12] = -1.5f;  // below -1: behind the camera
  DebugDrawAxes(object, camera, false);
  EXPECT_EQ(q.Count(), 3u);
  object.world[12] = 5.0f;
  // The object is back in front of the camera, so the zero radius is the remaining reason to skip
  // it.
  object.radius = 0.0f;
  DebugDrawAxes(object, camera, false);
  EXPECT_EQ(q.Count(), 3u);
}

TEST_F(DebugOverlayTest, ObjectBoxAndSphereUseTheObjectsBounds) {
  const DebugObjectBounds object{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 1, 1}, 2.5f, {4, 5, 6}};
  DebugDrawObjectSphere(object, 9, true);
  DebugDrawObjectBox(object, 9, false);
  const DebugSphereRecord& s = DebugSphereQueue(true).Records()[0];
  // Radius and centre come from the bounds, not from the matrix, whose origin is at zero here.
  EXPECT_EQ(s.radius, 2.5f);
  EXPECT_EQ(s.centre[1], 5.0f);
  EXPECT_EQ(DebugSegmentQueue(false).Count(), 12u);
}

TEST(DebugProjectToScreen, MapsClipSpaceToPixelsAndRefusesPointsBehind) {
  // Perspective-like: clip w is the point's z.
  DebugCameraView camera{{}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 640, 480};
  float x = -1, y = -1;
  EXPECT_TRUE(DebugProjectToScreen(camera, {0, 0, 2}, &x, &y));
  // The middle of clip space lands in the middle of the 640 x 480 screen.
  EXPECT_EQ(x, 320.0f);
  EXPECT_EQ(y, 240.0f);
  EXPECT_TRUE(DebugProjectToScreen(camera, {2, 2, 2}, &x, &y));
  // Dividing by w = 2 gives (1, 1), the right and top edges; y is flipped, so the top is pixel row
  // 0.
  EXPECT_EQ(x, 640.0f);
  EXPECT_EQ(y, 0.0f);
  x = y = -1;
  EXPECT_FALSE(DebugProjectToScreen(camera, {0, 0, -2}, &x, &y));
  EXPECT_FALSE(DebugProjectToScreen(camera, {0, 0, 0}, &x, &y));
  // A refused point, with w negative or zero, leaves the outputs as they were.
  EXPECT_EQ(x, -1.0f);
}

}  // namespace
