// The command cursor without a level: modes and their fades, the level
// reset, the script-area lists, the path slots and pending path, the ground
// speed of the stick, the screen edge, the hints and the drawing's fades.
#include <gtest/gtest.h>

#include <cmath>

#include "hud/hud_controller.h"
#include "hud/hud_hint.h"
#include "input/order_cursors.h"

namespace {

// Each test writes the cursor's public fields directly, makes one or a few calls and reads the
// fields back, with no level loaded and no frame loop running. All of them work on the one
// instance behind CCommandCursor::Get(), so whatever a test leaves there would reach the next; the
// fixture therefore resets the level state both before and after every test. Table-driven tests
// reuse that same instance from row to row, so each row either sets again what it depends on or
// relies on the state carried over from the row before.
class CommandCursorTest : public ::testing::Test {
 protected:
  void SetUp() override { Cursor().ResetLevelState(); }
  void TearDown() override { Cursor().ResetLevelState(); }
  static CCommandCursor& Cursor() { return CCommandCursor::Get(); }
  // The box spans one unit in x from the given value, -1 to 1 in y and 0 to 1 in z. The value
  // field repeats x as a whole number, so a test can tell which entry sits at an index after a
  // list is reordered.
  static CursorArea Box(float x) {
    CursorArea area;
    area.min = Vector3{x, -1.0f, 0.0f};
    area.max = Vector3{x + 1.0f, 1.0f, 1.0f};
    area.value = static_cast<uint32_t>(x);
    return area;
  }
  // A camera at the origin looking along +x, side axis +z.
  static void CameraAtOrigin() {
    // The flat axes are set by hand beside the matrix, as no update derives them here. With them,
    // forward motion shows up in x and sideways motion in z.
    CCommandCursor& c = Cursor();
    c.camera_matrix = Matrix44{};
    c.camera_matrix.m[0] = 1.0f;
    c.camera_matrix.m[5] = 1.0f;
    c.camera_matrix.m[10] = 1.0f;
    c.camera_matrix.m[15] = 1.0f;
    c.look_axis_flat = Vector3{1.0f, 0.0f, 0.0f};
    c.side_axis_flat = Vector3{0.0f, 0.0f, 1.0f};
  }
};

TEST_F(CommandCursorTest, SettingTheCurrentModeChangesNothing) {
  CCommandCursor& c = Cursor();
  c.mode = kCursorHeld;
  // Entering held mode would set the ring's target alpha to 0.3, so a surviving 0.7 shows that the
  // call returned without running the mode's entry steps again.
  c.ring.target_alpha = 0.7f;
  c.ring.scale_speed = 5.0f;
  c.SetMode(kCursorHeld, Vector3{1, 2, 3});
  EXPECT_EQ(c.mode, kCursorHeld);
  EXPECT_EQ(c.ring.target_alpha, 0.7f);
  EXPECT_EQ(c.ring.scale_speed, 5.0f);
}

TEST_F(CommandCursorTest, ModesSetTheRingAndIconFades) {
  struct Case {
    uint32_t mode;
    uint32_t kind;
    float ring_alpha, icon_alpha, icon_scale;
  };
  const Case cases[] = {
      {kCursorActive, 0, 1.0f, 1.0f, 3.0f},
      {kCursorParked, 0, 0.3f, 0.3f, 3.0f},
      {kCursorHeld, 14, 0.3f, 0.65f, 1.5f},
      {kCursorActive, 13, 1.0f, 1.0f, 1.5f},
  };
  for (const Case& k : cases) {
    CCommandCursor& c = Cursor();
    c.ResetLevelState();
    // The starting mode must differ from the one under test, because setting the current mode does
    // nothing: parked is entered from active, the others from parked.
    c.mode = kCursorParked == k.mode ? kCursorActive : kCursorParked;
    // The hovered kind has to be in place before SetMode, which sets the fades of that kind's
    // icon.
    c.hover_kind = k.kind;
    c.SetMode(k.mode, Vector3{0, 0, 0});
    EXPECT_EQ(c.mode, k.mode);
    EXPECT_FLOAT_EQ(c.ring.target_alpha, k.ring_alpha) << k.mode;
    EXPECT_FLOAT_EQ(c.icons[k.kind].target_alpha, k.icon_alpha) << k.mode << " " << k.kind;
    EXPECT_FLOAT_EQ(c.icons[k.kind].target_scale, k.icon_scale) << k.mode << " " << k.kind;
  }
  // Off fades the ring out and leaves facing mode.
  CCommandCursor& c = Cursor();
  c.facing_mode = 1;
  c.SetMode(kCursorOff, Vector3{0, 0, 0});
  EXPECT_EQ(c.ring.target_alpha, 0.0f);
  EXPECT_EQ(c.ring.target_scale, 0.0f);
  EXPECT_EQ(c.facing_mode, 0);
}

TEST_F(CommandCursorTest, OpeningWithoutGroundStillActivatesAndOffscreenShowsTheRingAtZero) {
  CCommandCursor& c = Cursor();
  c.ring.alpha = 0.8f;
  c.offscreen_side = 2;
  // With the cursor offscreen the ring's alpha drops from 0.8 to 0 while its target becomes 1, so
  // the ring fades in from nothing instead of starting half shown.
  c.SetMode(kCursorActive, Vector3{1000, 0, 1000});
  EXPECT_EQ(c.mode, kCursorActive);
  EXPECT_EQ(c.ring.alpha, 0.0f);
  EXPECT_EQ(c.trail_count, 0u);
  EXPECT_EQ(c.ring.target_alpha, 1.0f);
}

TEST_F(CommandCursorTest, LevelResetClearsPlacesListsPathsAndSlots) {
  CCommandCursor& c = Cursor();
  // Every field gets a value unlike its reset value, so that a field the reset missed would show.
  // Note that casevac_enabled resets to 1, not 0, and the surface normal to straight up.
  c.surface_normal = Vector3{1, 0, 0};
  c.zoom_factor = 3.0f;
  c.mode = kCursorActive;
  c.casevac_enabled = 0;
  c.exit_areas_active = 1;
  c.AddExitArea(Box(1));
  c.AddTemporaryNoGo(Box(2));
  c.AddZone(Box(3));
  c.AddStrikeArea(Box(4));
  const Vector3 points[2] = {{1, 0, 1}, {2, 0, 2}};
  c.SetPendingPath(points, 2);
  // This fills a slot for owner 7, giving the reset something to clear; the lookup at the end must
  // then find nothing.
  c.CopyPendingPath(7, -1);
  c.ResetLevelState();
  EXPECT_EQ(c.surface_normal.x, 0.0f);
  EXPECT_EQ(c.surface_normal.y, 1.0f);
  EXPECT_EQ(c.surface_normal.z, 0.0f);
  EXPECT_EQ(c.mode, kCursorOff);
  EXPECT_EQ(c.zoom_factor, 1.0f);
  EXPECT_EQ(c.casevac_enabled, 1);
  EXPECT_EQ(c.exit_areas_active, 0);
  EXPECT_TRUE(c.exit_areas.empty() && c.temporary_no_go.empty() && c.zones.empty() && c.strike_areas.empty());
  EXPECT_EQ(c.pending_path.count, 0);
  for (const CursorPath& slot : c.path_slots) {
    EXPECT_EQ(slot.owner, 0u);
    EXPECT_EQ(slot.key, -1);
    EXPECT_EQ(slot.count, 0);
  }
  EXPECT_EQ(c.FindPathRecord(7, -1), nullptr);
}

TEST_F(CommandCursorTest, RemovalMovesTheLastEntryAndFullListsRefuse) {
  CCommandCursor& c = Cursor();
  // Removing the first of three leaves [third, second].
  for (float x : {1.0f, 2.0f, 3.0f}) c.AddTemporaryNoGo(Box(x));
  // The area passed in is a fresh copy, so removal matches by content and not by address. The last
  // entry, 3, fills the hole at index 0, which means list order and indices do not survive a
  // removal.
  EXPECT_TRUE(c.RemoveTemporaryNoGo(Box(1)));
  ASSERT_EQ(c.temporary_no_go.size(), 2u);
  EXPECT_EQ(c.temporary_no_go[0].value, 3u);
  EXPECT_EQ(c.temporary_no_go[1].value, 2u);
  // Unknown areas change nothing; twice-added areas need two removals.
  EXPECT_FALSE(c.RemoveTemporaryNoGo(Box(9)));
  c.AddZone(Box(5));
  c.AddZone(Box(5));
  EXPECT_TRUE(c.RemoveZone(Box(5)));
  EXPECT_EQ(c.zones.size(), 1u);
  EXPECT_TRUE(c.RemoveZone(Box(5)));
  EXPECT_TRUE(c.zones.empty());
  // Removing an exit area keeps exit areas active.
  c.SetExitAreasActive();
  c.AddExitArea(Box(6));
  c.RemoveExitArea(Box(6));
  // The exit list is empty again at this point, so the answer comes from the active flag and not
  // from the number of areas.
  EXPECT_TRUE(c.HasExitAreas());
  // The 101st addition is refused; the list stays at 100.
  for (size_t i = 0; i < CCommandCursor::kMaxAreas; ++i) EXPECT_TRUE(c.AddPermanentNoGo(Box(10)));
  EXPECT_FALSE(c.AddPermanentNoGo(Box(11)));
  EXPECT_EQ(c.permanent_no_go.size(), CCommandCursor::kMaxAreas);
}

TEST_F(CommandCursorTest, AreaQueriesAnswerTheFirstHoldingArea) {
  CCommandCursor& c = Cursor();
  CursorArea a = Box(0);
  a.cinematic_hash = 0xC1;
  a.event_flag = 1;
  c.AddTemporaryNoGo(a);
  CursorAreaHit hit;
  EXPECT_TRUE(c.FindTemporaryNoGo(Vector3{0.5f, 0, 0.5f}, &hit, nullptr));
  EXPECT_EQ(hit.cinematic_hash, 0xC1u);
  EXPECT_EQ(hit.event_flag, 1);
  EXPECT_FALSE(c.IsInTemporaryNoGo(Vector3{5, 0, 5}, nullptr));
  // The lists are searched separately: a point in a temporary area is not in a permanent one.
  EXPECT_FALSE(c.IsInPermanentNoGo(Vector3{0.5f, 0, 0.5f}, nullptr));
  c.AddExitArea(Box(3));
  // The zone list is empty here, so IsInAnyZone must also look through the exit areas.
  EXPECT_TRUE(c.IsInAnyZone(Vector3{3.5f, 0, 0.5f}));
}

TEST_F(CommandCursorTest, PathSlotsTakeTheFreeOrOldestSlot) {
  CCommandCursor& c = Cursor();
  CursorPath* first = c.AllocPathRecord(1, -1);
  // A slot counts as free while its count is 0, so the test gives each record points to mark it as
  // taken. Owners 1 to 4 fill slots 0 to 3.
  first->count = 1;
  for (uint32_t owner = 2; owner <= 4; ++owner) c.AllocPathRecord(owner, 0)->count = 2;
  // Equal stamps: the later slot wins.
  for (CursorPath& slot : c.path_slots) slot.stamp = 9;
  EXPECT_EQ(c.AllocPathRecord(5, 1), &c.path_slots[3]);
  // One slot free: it is taken even though older slots exist.
  c.path_slots[1].count = 0;
  EXPECT_EQ(c.AllocPathRecord(6, 1), &c.path_slots[1]);
  EXPECT_EQ(c.FindPathRecord(6, 1), &c.path_slots[1]);
  EXPECT_EQ(c.FindPathRecord(77, 3), nullptr);
}

TEST_F(CommandCursorTest, PendingPathKeepsFivePointsAndBuddyCopiesKeepTheLastTwo) {
  CCommandCursor& c = Cursor();
  Vector3 points[7];
  for (int i = 0; i < 7; ++i) points[i] = Vector3{static_cast<float>(i), 0.0f, 0.0f};
  // The HUD hint object is shared and the fixture does not reset it, so the test compares against
  // the count read here.
  const uint32_t told = HUDHint().path_changes;
  c.SetPendingPath(points, 7);
  ASSERT_EQ(c.pending_path.count, 5);
  // The HUD's path display is told of the five points.
  EXPECT_EQ(HUDHint().path_changes, told + 1);
  EXPECT_EQ(HUDHint().path_points, 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c.pending_path.flags[i], 0u);
  EXPECT_EQ(c.pending_path.flags[4], CursorPath::kLastPoint);
  EXPECT_EQ(c.pending_path.points[4].x, 4.0f);
  // An empty path is ignored: the five stored points stay and the HUD is not told again.
  c.SetPendingPath(points, 0);
  EXPECT_EQ(c.pending_path.count, 5);
  EXPECT_EQ(HUDHint().path_changes, told + 1);
  c.SetPendingPath(points, 4);
  // Key 0 keeps the last two of the four points, x = 2 and 3, and the end flag moves to index 1 of
  // the copy. Key -1, further down, copies all four.
  c.CopyPendingPath(3, 0);
  const CursorPath* buddy = c.FindPathRecord(3, 0);
  ASSERT_NE(buddy, nullptr);
  ASSERT_EQ(buddy->count, 2);
  EXPECT_EQ(buddy->points[0].x, 2.0f);
  EXPECT_EQ(buddy->flags[1], CursorPath::kLastPoint);
  c.CopyPendingPath(3, -1);
  EXPECT_EQ(c.FindPathRecord(3, -1)->count, 4);
}

TEST_F(CommandCursorTest, StickSpeedGrowsWithCameraDistance) {
  struct Case {
    float x, y;
    uint32_t kind;
    float side, forward;
  };
  // At distance 10 a full sideways push gives 40.5. Kind 4 halves it to 20.25, while kind 1 leaves
  // it alone. A push of 0.75 becomes 0.5 after the dead zone and so also gives 20.25; 0.5 on both
  // axes gives nothing.
  const Case cases[] = {
      {1.0f, 0.0f, 0, 40.5f, 0.0f}, {1.0f, 0.0f, 4, 20.25f, 0.0f},  {0.5f, 0.5f, 0, 0.0f, 0.0f},
      {0.0f, 1.0f, 0, 0.0f, 20.5f}, {-1.0f, 0.0f, 1, -40.5f, 0.0f}, {0.75f, 0.0f, 0, 20.25f, 0.0f},
  };
  for (const Case& k : cases) {
    CameraAtOrigin();
    CCommandCursor& c = Cursor();
    c.position = Vector3{10.0f, 0.0f, 0.0f};
    c.hover_kind = k.kind;
    c.stick[0] = k.x;
    c.stick[1] = k.y;
    const Vector3 v = c.ComputeVelocity();
    EXPECT_FLOAT_EQ(v.z, k.side) << k.x << "," << k.y << " kind " << k.kind;
    EXPECT_FLOAT_EQ(v.x, k.forward) << k.x << "," << k.y << " kind " << k.kind;
    EXPECT_EQ(v.y, 0.0f);
  }
}

TEST_F(CommandCursorTest, StickInputFollowsTheMode) {
  CCommandCursor& c = Cursor();
  struct Case {
    uint32_t mode;
    float x, y;
    float stick_x;
  };
  const Case cases[] = {{kCursorOff, 1, 0, 0},
                        {kCursorHeld, 1, 0, 0},
                        {kCursorActive, 0.7f, 0, 0.7f},
                        {kCursorActive, NAN, 0, 0}};
  for (const Case& k : cases) {
    c.mode = k.mode;
    // The stale 5 proves that off and held modes write a zero, rather than leaving the old stick
    // value to go on moving the cursor. The active row keeps 0.7 as it is, so the dead zone is not
    // applied at this stage.
    c.stick[0] = 5.0f;
    c.ApplyStickInput(k.x, k.y);
    EXPECT_EQ(c.stick[0], k.stick_x) << k.mode;
  }
  // Facing mode steers the facing instead.
  CameraAtOrigin();
  c.position = Vector3{10, 0, 0};
  c.mode = kCursorActive;
  c.facing_mode = 1;
  c.ApplyStickInput(1.0f, 0.0f);
  EXPECT_EQ(c.stick[0], 0.0f);
  EXPECT_EQ(c.facing_chosen, 1);
  // A full push to the right turns into the camera's side axis, +z, as the facing direction.
  EXPECT_FLOAT_EQ(c.facing_direction.z, 1.0f);
}

TEST_F(CommandCursorTest, ScreenEdgeAtFortyFiveDegreesIsOffscreen) {
  struct Case {
    float angle_degrees;
    float zoom;
    uint32_t side;
  };
  const Case cases[] = {{45.0f, 1.0f, 2}, {-45.0f, 1.0f, 1}, {10.0f, 1.0f, 0}, {20.0f, 3.0f, 2}};
  for (const Case& k : cases) {
    CameraAtOrigin();
    CCommandCursor& c = Cursor();
    c.mode = kCursorHeld;
    c.zoom_factor = k.zoom;
    const float a = k.angle_degrees * 0.017453292f;
    // The cursor sits on a circle of radius 10 round the camera, so only the angle varies; a
    // positive angle lies toward +z and reports side 2, a negative one side 1.
    c.position = Vector3{10.0f * std::cos(a), 0.0f, 10.0f * std::sin(a)};
    c.UpdateScreenEdge(0.033f);
    EXPECT_EQ(c.offscreen_side, k.side) << k.angle_degrees << " zoom " << k.zoom;
  }
  // The edge value the offscreen test uses at 45 degrees and zoom 1.
  EXPECT_NEAR(1.0f - 0.2f - std::cos(0.7853982f), 0.0929f, 0.0001f);
}

TEST_F(CommandCursorTest, AHintShowsOnlyAfterHoldingForTwoFrames) {
  CCommandCursor& c = Cursor();
  struct Frame {
    uint32_t mode, kind, under_casualty, shown;
  };
  // Kinds changing every frame show 0; a kind held shows its hint from the
  // second frame; a casualty shows the kind under it while the cursor is up
  // and hint 8 while it is off.
  const Frame frames[] = {
      {kCursorActive, 2, 0, 0},  {kCursorActive, 4, 0, 0},  {kCursorActive, 2, 0, 0},
      {kCursorActive, 2, 0, 1},  {kCursorActive, 18, 0, 0}, {kCursorActive, 18, 0, 5},
      {kCursorActive, 12, 5, 0}, {kCursorActive, 12, 5, 2}, {kCursorOff, 12, 5, 0},
      {kCursorOff, 12, 5, 8},    {kCursorOff, 14, 0, 0},    {kCursorOff, 14, 0, 10},
  };
  // Nothing is reset between rows, since each result depends on the row before. When the mode
  // turns off over a casualty, the hovered kind stays 12, yet the hint drops to 0 for a frame: the
  // wait restarts when the kind chosen for the hint changes.
  for (size_t i = 0; i < sizeof(frames) / sizeof(frames[0]); ++i) {
    c.mode = frames[i].mode;
    c.hover_kind = frames[i].kind;
    c.kind_under_casualty = frames[i].under_casualty;
    c.UpdateHint();
    EXPECT_EQ(c.shown_hint, frames[i].shown) << "frame " << i;
  }
}

TEST_F(CommandCursorTest, PulseAndPointerArcFades) {
  // The pulse falls from 1 to 0 over a quarter and is back at 1 by a half.
  const struct { float t, pulse; } pulses[] = {{0.0f, 1.0f}, {0.125f, 0.5f}, {0.25f, 0.0f}, {0.5f, 1.0f}};
  for (const auto& p : pulses) EXPECT_NEAR(CCommandCursor::IconPulse(p.t), p.pulse, 1e-5f) << p.t;
  // Each step along the arc loses 31, from 255 down to 255 - 7 * 31 = 38. The fade scales this, so
  // at fade 0 step 3 gives 0 instead of 162.
  const uint8_t arcs[] = {255, 224, 193, 162, 131, 100, 69, 38};
  for (int step = 0; step < 8; ++step)
    EXPECT_EQ(CCommandCursor::PointerArcAlpha(1.0f, step), arcs[step]) << step;
  EXPECT_EQ(CCommandCursor::PointerArcAlpha(0.0f, 3), 0);
}

TEST_F(CommandCursorTest, DeadZone) {
  // Input up to 0.5 either way gives 0, and the rest is stretched back to the full range with its
  // sign kept: (0.75 - 0.5) / 0.5 = 0.5. NaN becomes 0, so it cannot spread into the cursor's
  // motion.
  const struct {
    float in, out;
  } cases[] = {{0.5f, 0.0f}, {-0.5f, 0.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {0.75f, 0.5f}, {NAN, 0.0f}};
  for (const auto& k : cases) EXPECT_EQ(CursorStickDeadZone(k.in), k.out) << k.in;
}

}  // namespace
