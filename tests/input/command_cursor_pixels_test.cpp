// The command cursor's ring and the HUD's shared world marker in pixels, on
// the OpenGL backend through the real start of "outpost": both are the
// level's "cursor_amber" frame (four amber bars) drawn in the HUD pass after
// the level's passes, depth-tested against the scene. Over open ground the
// ring shows in its colour (amber times CursorMeshFgColor) and nothing of
// its see-through pass; sunk under the ground it shows only in the
// see-through colour (amber times CursorMeshBgColor).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "cinematics/camera_geometry.h"
#include "core/debug/console.h"
#include "hud/hud_settings.h"
#include "hud/hud_shared_marker.h"
#include "input/order_cursors.h"
#include "render/render_golden_fixture.h"

namespace {

class CommandCursorPixelsTest : public GlGoldenRenderFixture {
 protected:
  struct Pixel {
    int x = -1, y = -1;
  };
  // The world point on the screen through the main camera (row vectors:
  // clip = p x view x projection); (-1, -1) when behind the eye.
  static Pixel Project(const Vector3& p) {
    const VornCamera* camera = StartedRenderer().MainCamera();
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    float view[4] = {}, clip[4] = {};
    const float* v = camera->GetViewMatrix()->m;
    const float* pr = camera->GetProjectionMatrix()->m;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) view[j] += in[i] * v[i * 4 + j];
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) clip[j] += view[i] * pr[i * 4 + j];
    if (clip[3] <= 0.0f) return {};
    return {static_cast<int>((clip[0] / clip[3] + 1.0f) * 320.0f),
            static_cast<int>((1.0f - clip[1] / clip[3]) * 240.0f)};
  }
  // A point of a frame turned by `spin` about the up axis at `at`.
  static Vector3 OnFrame(const Vector3& at, float spin, float x, float y, float z) {
    const float c = std::cos(spin), s = std::sin(spin);
    return at + Vector3{x * c - z * s, y, x * s + z * c};
  }
  // The middles of the frame's four bars on the screen.
  static std::vector<Pixel> Bars(const Vector3& at, float spin) {
    std::vector<Pixel> bars;
    for (const auto& [x, z] : {std::pair{0.47f, 0.0f}, std::pair{-0.47f, 0.0f}, std::pair{0.0f, 0.47f},
                               std::pair{0.0f, -0.47f}})
      bars.push_back(Project(OnFrame(at, spin, x, 0.06f, z)));
    return bars;
  }
  // Whether a pixel of the 5 x 5 square about the point passes the test.
  template <typename Test>
  static bool Near(const std::vector<uint32_t>& frame, Pixel at, Test test) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const int x = at.x + dx, y = at.y + dy;
        if (x < 0 || y < 0 || x >= 640 || y >= 480) continue;
        if (test(frame[y * 640 + x])) return true;
      }
    return false;
  }
  // Pixels of the square of half-size `r` about the point that pass.
  template <typename Test>
  static int Count(const std::vector<uint32_t>& frame, Pixel at, int r, Test test) {
    int n = 0;
    for (int y = at.y - r; y <= at.y + r; ++y)
      for (int x = at.x - r; x <= at.x + r; ++x)
        if (x >= 0 && y >= 0 && x < 640 && y < 480 && test(frame[y * 640 + x])) ++n;
    return n;
  }
  static int R(uint32_t c) { return c >> 16 & 0xFF; }
  static int G(uint32_t c) { return c >> 8 & 0xFF; }
  static int B(uint32_t c) { return c & 0xFF; }
  // The amber vertex colour (FF, B0, 00) times a tint and the material's
  // near-white texel, within a tenth.
  static auto AmberTimes(uint32_t tint) {
    const int r = 0xFF * R(tint) / 255, g = 0xB0 * G(tint) / 255, b = 0;
    const auto near = [](int got, int want) { return std::abs(got - want) <= want / 10 + 8; };
    return [=](uint32_t c) { return near(R(c), r) && near(G(c), g) && near(B(c), b); };
  }
  // The see-through pass blends amber times the grey see-through colour over
  // the ground: an orange, red above green above blue.
  static bool Orange(uint32_t c) { return R(c) > G(c) + 0x20 && G(c) > B(c) + 0x40; }
};

TEST_F(CommandCursorPixelsTest, TheRingAndTheSharedMarkerShowInTheirColoursAndTheRingSeeThroughOnlyWhereHidden) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 6; ++i) Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Stick 0 1"));
  for (int i = 0; i < 25; ++i) Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Stick 0 0"));
  CCommandCursor& cursor = CCommandCursor::Get();
  // A fixed camera five metres over the ring, looking down, and the shared
  // marker two metres beside the ring.
  char command[96];
  std::snprintf(command, sizeof command, "Camera.Fixed %.2f %.2f %.2f 0 -85", static_cast<double>(cursor.position.x),
                static_cast<double>(cursor.position.y + 5.0f), static_cast<double>(cursor.position.z));
  ASSERT_TRUE(ExecuteConsoleCommand(command));
  const Vector3 marker_at = cursor.position + Vector3{2.0f, 0.0f, 0.0f};
  for (int i = 0; i < 30; ++i) Frame(33);
  const auto ring_colour = AmberTimes(HUDSettings.CursorMeshFgColor);
  const uint32_t bg = HUDSettings.CursorMeshBgColor;
  ASSERT_TRUE(R(bg) == G(bg) && G(bg) == B(bg) && R(bg) > 0x80) << "the see-through colour is a light grey";
  const auto see_through = [](uint32_t c) { return Orange(c); };
  // Half the marker's width on the screen, in pixels.
  const Pixel marker_centre = Project(marker_at);
  const Pixel marker_edge = Project(marker_at + Vector3{0.75f, 0.0f, 0.0f});
  ASSERT_GE(marker_centre.x, 0);
  const int marker_r = std::abs(marker_edge.x - marker_centre.x) + std::abs(marker_edge.y - marker_centre.y);
  ASSERT_GT(marker_r, 10);
  EXPECT_EQ(Count(gl_.device->CaptureFrame(), marker_centre, marker_r, ring_colour), 0) << "no marker placed yet";
  std::snprintf(command, sizeof command, "HUD.Marker %.2f %.2f %.2f", static_cast<double>(marker_at.x),
                static_cast<double>(marker_at.y), static_cast<double>(marker_at.z));
  ASSERT_TRUE(ExecuteConsoleCommand(command));
  const uint32_t marker_draws = HUDSharedMarkerDraws();
  for (int i = 0; i < 30; ++i) Frame(33);
  ASSERT_EQ(cursor.drawn_ring_mesh, CrcStringConst("cursor_amber"));
  ASSERT_EQ(cursor.drawn_ring_colour, HUDSettings.CursorMeshFgColor);
  ASSERT_GT(cursor.ring.alpha, 0.9f);
  ASSERT_GT(HUDSharedMarkerDraws(), marker_draws);

  // Over open ground: each bar in the ring's colour, none in the
  // see-through colour.
  const std::vector<uint32_t> frame = gl_.device->CaptureFrame();
  for (const Pixel& at : Bars(cursor.ring.position, cursor.ring.spin)) {
    SCOPED_TRACE(testing::Message() << "bar at " << at.x << ", " << at.y);
    ASSERT_GE(at.x, 0);
    EXPECT_TRUE(Near(frame, at, ring_colour));
    EXPECT_FALSE(Near(frame, at, see_through));
  }
  // The shared marker: a frame of the same colour about its place.
  EXPECT_GT(Count(frame, marker_centre, marker_r, ring_colour), 100);

  // The ring sunk a metre under the ground (the cursor parked keeps it
  // there): only its see-through pass shows. The capture is of the frame
  // last shown, so two frames are drawn.
  cursor.mode = kCursorParked;
  cursor.ring.position.y -= 1.0f;
  Frame(33);
  Frame(33);
  ASSERT_EQ(cursor.mode, kCursorParked);
  const std::vector<uint32_t> sunk = gl_.device->CaptureFrame();
  for (const Pixel& at : Bars(cursor.ring.position, cursor.ring.spin)) {
    SCOPED_TRACE(testing::Message() << "sunk bar at " << at.x << ", " << at.y);
    ASSERT_GE(at.x, 0);
    EXPECT_TRUE(Near(sunk, at, see_through));
    EXPECT_FALSE(Near(sunk, at, ring_colour));
  }
  ReturnToShell();
  Quit();
}

// Over the outpost's exit field and its no-go corner the ring is the level's
// own white frame tinted by the area's colour, with its sign inside: the
// exit ring's arrow runs through its middle to its head, the no-go ring's
// bar lies across its middle, and the amber ring's middle shows the ground.
TEST_F(CommandCursorPixelsTest, TheExitAndNoGoRingsShowTheirOwnSignsInTheirColours) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 6; ++i) Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Stick 0 1"));
  for (int i = 0; i < 25; ++i) Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Stick 0 0"));
  CCommandCursor& cursor = CCommandCursor::Get();
  // The ring held still, so that the picture shown (a frame behind) has it
  // at the spin the points are taken at.
  struct HeldStill {
    float kept = HUDSettings.CursorRotSpeed;
    HeldStill() { HUDSettings.CursorRotSpeed = 0.0f; }
    ~HeldStill() { HUDSettings.CursorRotSpeed = kept; }
  } held_still;
  // The white vertex colour times the tint and the material's near-white
  // texel, within a tenth.
  const auto tinted = [](uint32_t tint) {
    const auto near = [](int got, int want) { return std::abs(got - want) <= want / 10 + 8; };
    return [=](uint32_t c) { return near(R(c), R(tint)) && near(G(c), G(tint)) && near(B(c), B(tint)); };
  };
  struct RingCase {
    const char* what;
    Vector3 point;
    const char* mesh;
    uint32_t tint;
    // Whether the ring shows at its middle, 0.25 m out along its x axis and
    // 0.25 m out along its z axis (where the arrow's head lies).
    bool middle, along_x, along_z;
  };
  const RingCase cases[] = {
      {"the exit field", {-14.0f, 0.0f, -16.0f}, "UI_endLevel_yes", HUDSettings.ExitYesColor, true, false, true},
      {"the no-go corner", {-16.0f, 0.0f, 14.0f}, "UI_endLevel_no", 0xFFFF0000u, true, true, false},
      {"the open yard", {0.0f, 0.0f, -2.0f}, "cursor_amber", 0, false, false, false},
  };
  for (const RingCase& c : cases) {
    SCOPED_TRACE(c.what);
    cursor.position = cursor.committed_position = cursor.last_visible_position = c.point;
    Frame(33);
    char command[96];
    std::snprintf(command, sizeof command, "Camera.Fixed %.2f %.2f %.2f 0 -85",
                  static_cast<double>(cursor.ring.position.x), static_cast<double>(cursor.ring.position.y + 5.0f),
                  static_cast<double>(cursor.ring.position.z));
    ASSERT_TRUE(ExecuteConsoleCommand(command));
    for (int i = 0; i < 20; ++i) Frame(33);
    ASSERT_EQ(cursor.drawn_ring_mesh, CrcString(0, c.mesh));
    ASSERT_GT(cursor.ring.alpha, 0.9f);
    const std::vector<uint32_t> frame = gl_.device->CaptureFrame();
    const Vector3 at = cursor.ring.position;
    const std::function<bool(uint32_t)> colour =
        c.tint != 0 ? std::function<bool(uint32_t)>(tinted(c.tint)) : AmberTimes(HUDSettings.CursorMeshFgColor);
    for (const Pixel& bar : Bars(at, cursor.ring.spin)) {
      ASSERT_GE(bar.x, 0);
      EXPECT_TRUE(Near(frame, bar, colour)) << "bar at " << bar.x << ", " << bar.y;
    }
    const Pixel middle = Project(OnFrame(at, 0.0f, 0.0f, 0.06f, 0.0f));
    EXPECT_EQ(Count(frame, middle, 1, colour) > 0, c.middle) << "middle";
    const Pixel along_x = Project(OnFrame(at, cursor.ring.spin, 0.25f, 0.06f, 0.0f));
    EXPECT_EQ(Count(frame, along_x, 1, colour) > 0, c.along_x) << "along x";
    const Pixel along_z = Project(OnFrame(at, cursor.ring.spin, 0.0f, 0.06f, 0.25f));
    EXPECT_EQ(Count(frame, along_z, 1, colour) > 0, c.along_z) << "along z";
  }
  ReturnToShell();
  Quit();
}

}  // namespace
