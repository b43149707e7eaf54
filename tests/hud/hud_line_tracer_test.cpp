// The HUD line tracer's lines: what a trail turns into on the screen (three
// pairs of lines a segment, alphas fading by the decay, depths pulled in),
// the colour blend where a segment meets the world and the clipped appends.
#include "hud/hud_line_tracer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A projection that keeps x and y, puts every point at depth 0.5 and w 2,
// and refuses points with a negative z (behind the camera).
bool FlatProjection(const Vector3& point, float out[4]) {
  if (point.z < 0.0f) return false;
  out[0] = point.x;
  out[1] = point.y;
  out[2] = 0.5f;
  out[3] = 2.0f;
  return true;
}

std::vector<LineTracerVertex> Build(const CHUDLineTracer& tracer) {
  std::vector<LineTracerVertex> out(CHUDLineTracer::kSegments * kLineTracerVerticesPerSegment);
  out.resize(static_cast<size_t>(BuildLineTracerVertices(tracer, &FlatProjection, out.data(),
                                                         static_cast<int>(out.size()))));
  return out;
}

TEST(HUDLineTracerTest, AnEmptyOrDarkTrailGivesNoLines) {
  CHUDLineTracer tracer;
  EXPECT_TRUE(Build(tracer).empty());
  tracer.Append(Vector3{0.0f, 0.0f, 0.0f}, 0xFFFFFFFFu);
  tracer.Append(Vector3{10.0f, 0.0f, 0.0f}, 0xFFFFFFFFu);
  EXPECT_EQ(Build(tracer).size(), 2u * kLineTracerVerticesPerSegment);
  tracer.brightness = 0.0f;
  EXPECT_TRUE(Build(tracer).empty());
  // No renderer here: nothing is drawn.
  tracer.brightness = 1.0f;
  EXPECT_EQ(DrawLineTracer(tracer), 0);
}

TEST(HUDLineTracerTest, EachSegmentIsThreePairsOfLinesAndOlderSegmentsFadeByTheDecay) {
  CHUDLineTracer tracer;  // brightness 1.0, decay 0.965
  for (int i = 0; i <= 10; ++i) tracer.Append(Vector3{10.0f * static_cast<float>(i), 5.0f, 0.0f}, 0xFF204080u);
  ASSERT_EQ(tracer.Count(), 11);
  const std::vector<LineTracerVertex> v = Build(tracer);
  ASSERT_EQ(v.size(), 11u * kLineTracerVerticesPerSegment);
  // The newest segment (from x 90 to 100) first: x offsets -1, 0, 1, each
  // spread on y by the same offset either way; depth 0.5 x 0.995.
  const float xs[6] = {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f, 1.0f};
  const float ys[6] = {1.0f, -1.0f, 0.0f, 0.0f, -1.0f, 1.0f};
  for (int line = 0; line < 6; ++line) {
    const LineTracerVertex& a = v[static_cast<size_t>(2 * line)];
    const LineTracerVertex& b = v[static_cast<size_t>(2 * line + 1)];
    EXPECT_EQ(a.x, 90.0f + xs[line]) << line;
    EXPECT_EQ(b.x, 100.0f + xs[line]) << line;
    EXPECT_EQ(a.y, 5.0f + ys[line]) << line;
    EXPECT_EQ(b.y, a.y) << line;
    EXPECT_EQ(a.z, 0.5f * 0.995f);
    EXPECT_EQ(a.w, 2.0f);
    EXPECT_EQ(a.colour, 0xFF204080u);
  }
  // The tenth newest at alpha x 0.965^9, each step in float.
  float b = 1.0f;
  for (int i = 0; i < 9; ++i) b *= 0.965f;
  const LineTracerVertex& tenth = v[9u * kLineTracerVerticesPerSegment];
  EXPECT_EQ(tenth.colour >> 24, static_cast<uint32_t>(255.0f * b));
  EXPECT_EQ(tenth.colour & 0xFFFFFFu, 0x204080u);
}

TEST(HUDLineTracerTest, ASegmentBehindTheCameraIsLeftOutAndTheBufferHoldsWholeSegments) {
  CHUDLineTracer tracer;
  tracer.Append(Vector3{0.0f, 0.0f, 1.0f}, 0xFFFFFFFFu);
  tracer.Append(Vector3{1.0f, 0.0f, -1.0f}, 0xFFFFFFFFu);  // behind
  tracer.Append(Vector3{2.0f, 0.0f, 1.0f}, 0xFFFFFFFFu);   // behind at its start
  tracer.Append(Vector3{3.0f, 0.0f, 1.0f}, 0xFFFFFFFFu);
  EXPECT_EQ(Build(tracer).size(), 2u * kLineTracerVerticesPerSegment);
  LineTracerVertex small[kLineTracerVerticesPerSegment + 5];
  EXPECT_EQ(BuildLineTracerVertices(tracer, &FlatProjection, small, kLineTracerVerticesPerSegment + 5),
            kLineTracerVerticesPerSegment);
}

TEST(HUDLineTracerTest, TheBlendWorksOnTheUnitScaleAndAMissKeepsTheFarEnd) {
  struct Case {
    uint32_t from, to;
    float t;
    uint32_t expected;
  };
  const Case cases[] = {
      {0xFFFFFFFFu, 0x00000000u, 0.5f, 0x7F7F7F7Fu},
      {0xFFFFFFFFu, 0x00000000u, 0.0f, 0xFFFFFFFFu},
      {0x00000000u, 0xFF804020u, 1.0f, 0xFF804020u},
      {0xFF000000u, 0x00FF0000u, 0.25f, 0xBF3F0000u},
  };
  for (const Case& c : cases) EXPECT_EQ(BlendTrailColour(c.from, c.to, c.t), c.expected) << std::hex << c.expected;

  // Without a level the world ray meets nothing: the far end and colour.
  Vector3 end;
  uint32_t colour = 0;
  ClipTrailSegment(Vector3{0.0f, 0.0f, 0.0f}, Vector3{4.0f, 0.0f, 0.0f}, 0xFFFFFFFFu, 0x10203040u, &end, &colour);
  EXPECT_EQ(end.x, 4.0f);
  EXPECT_EQ(colour, 0x10203040u);
  // The clipped append adds a segment; setting the last point moves it.
  CHUDLineTracer tracer;
  AppendClippedSegment(tracer, Vector3{0.0f, 0.0f, 0.0f}, Vector3{1.0f, 0.0f, 0.0f}, 0xFFFFFFFFu, 0xFF0000FFu);
  AppendClippedSegment(tracer, Vector3{1.0f, 0.0f, 0.0f}, Vector3{2.0f, 0.0f, 0.0f}, 0xFFFFFFFFu, 0xFF00FF00u);
  EXPECT_EQ(tracer.Count(), 2);
  SetClippedLastPoint(tracer, Vector3{2.0f, 0.0f, 0.0f}, Vector3{3.0f, 0.0f, 0.0f}, 0xFFFFFFFFu, 0xFFFF0000u);
  EXPECT_EQ(tracer.Count(), 2);
  EXPECT_EQ(tracer.before_last.x, 2.0f);
  EXPECT_EQ(tracer.last.x, 3.0f);
  EXPECT_EQ(tracer.last_colour, 0xFFFF0000u);
}

}  // namespace
