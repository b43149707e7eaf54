// The vehicle move cursor's motion rules with the default "ui.ini" values
// and no physics world (every point in sight): the stick's dead zone and
// speeds, the reach and near limits around the camera, the edge turn, the
// parked cursor's wake-up, the ring's looks, and the arrow's lines.
#include <gtest/gtest.h>

#include <cmath>

#include "hud/hud_settings.h"
#include "hud/hud_sprite.h"
#include "hud/vehicle_move_cursor.h"
#include "input/order_cursors.h"

namespace {

class VehicleMoveCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = HUDSettings;
    HUDSettings = HUDSettingsRecord{};
    cursor().Teardown();
    // A camera at the origin, 10 up, looking along +x.
    cursor().camera_position = Vector3{0.0f, 10.0f, 0.0f};
    cursor().flat_forward = Vector3{1.0f, 0.0f, 0.0f};
    cursor().flat_side = Vector3{0.0f, 0.0f, 1.0f};
  }
  void TearDown() override {
    cursor().Teardown();
    CCommandCursor::Get().area_chain.clear();
    HUDSettings = saved_;
  }
  static CVehicleMoveCursor& cursor() { return CVehicleMoveCursor::Get(); }
  HUDSettingsRecord saved_;
};

TEST_F(VehicleMoveCursorTest, TheSticksDeadZoneAndSpeedsFollowTheCursorsDistance) {
  // The cursor 10 below the camera: D = 10, so full sideways deflection gives
  // 4 x 10 + 0.5 = 40.5 and full forward 2 x 10 + 0.5 = 20.5 (along the
  // horizontal direction to the cursor, here the camera's ground point
  // itself: d is null and stays null).
  struct Case {
    float x, y;
    Vector3 cursor_at;
    Vector3 velocity;
  };
  const Case cases[] = {
      {0.5f, -0.5f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},      // within the dead zone
      {1.0f, 0.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 40.5f}},      // full sideways at D = 10
      {-0.75f, 0.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -20.25f}},  // half of the live range
      {0.0f, 1.0f, {10.0f, 10.0f, 0.0f}, {20.5f, 0.0f, 0.0f}},    // forward along d, D = 10
  };
  for (const Case& c : cases) {
    cursor().position = c.cursor_at;
    cursor().stick_velocity[0] = c.x;
    cursor().stick_velocity[1] = c.y;
    const Vector3 v = cursor().StickVelocity();
    EXPECT_FLOAT_EQ(v.x, c.velocity.x) << c.x << " " << c.y;
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, c.velocity.z) << c.x << " " << c.y;
  }
}

TEST_F(VehicleMoveCursorTest, AWantedPointIsKeptWithinReachAndOutsideTheNearCircleOfTheCameraGroundPoint) {
  const HUDSettingsRecord& s = HUDSettings;
  struct Case {
    Vector3 wanted;
    float distance;  // from the camera's ground point
  };
  const Case cases[] = {
      {{200.0f, 7.0f, 0.0f}, s.MaxCursorDist},  // pulled in to 50, its height dropped
      {{0.2f, 0.0f, 0.0f}, s.MinCamDist},       // pushed out to 1
      {{12.0f, 0.0f, 5.0f}, 13.0f},             // inside: unchanged
  };
  for (const Case& c : cases) {
    const Vector3 p = cursor().ClampPoint(c.wanted);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), c.distance, 1e-4f) << c.wanted.x;
    // In sight (no world): the clamped point is the last seen one.
    EXPECT_EQ(cursor().last_seen.x, p.x);
  }
  // Placement allows 0.049 beyond the reach, measured in 3D.
  EXPECT_TRUE(cursor().IsPlaceable(Vector3{50.04f, 0.0f, 0.0f}));
  EXPECT_FALSE(cursor().IsPlaceable(Vector3{50.05f, 0.0f, 0.0f}));
}

TEST_F(VehicleMoveCursorTest, NearTheViewsEdgeAnActiveCursorTurnsTheCameraNoFasterThanTheCap) {
  ASSERT_NE(HUDOptionFlags & hud_option::kEdgeTurn, 0u);
  struct Case {
    int32_t mode;
    float zoom;
    Vector3 at;  // the cursor, relative to the camera's ground point
    int32_t side;
    float turn;
  };
  // s = the direction's share of the forward axis: off screen below 0.8
  // (zoom 1), and at s = 0.5 the turn is 1 x (0.8 - 0.5) x 1 = 0.3.
  const float half = std::sqrt(0.75f);
  const Case cases[] = {
      {CVehicleMoveCursor::kActive, 1.0f, {10.0f, 0.0f, 0.0f}, 0, 0.0f},
      {CVehicleMoveCursor::kActive, 1.0f, {5.0f, 0.0f, 10.0f * half}, 2, 0.3f},
      {CVehicleMoveCursor::kActive, 1.0f, {5.0f, 0.0f, -10.0f * half}, 1, -0.3f},
      // Zoomed above 2 the factor doubles (8): s = 0.9 is off screen
      // (edge 0.975) and turns by (0.975 - 0.9) x 8 = 0.6; straight to the
      // side the turn 7.8 is held at the cap of 6.
      {CVehicleMoveCursor::kActive, 4.0f, {9.0f, 0.0f, 4.358899f}, 2, 0.6f},
      {CVehicleMoveCursor::kActive, 4.0f, {0.0f, 0.0f, 10.0f}, 2, 6.0f},
      // Inactive: the side is known, the camera does not turn.
      {CVehicleMoveCursor::kInactive, 1.0f, {5.0f, 0.0f, 10.0f * half}, 2, 0.0f},
  };
  for (const Case& c : cases) {
    cursor().mode = c.mode;
    cursor().zoom_factor = c.zoom;
    cursor().position = Vector3{c.at.x, 0.0f, c.at.z};
    const float turn = cursor().EdgePush(0.033f);
    EXPECT_EQ(cursor().offscreen_side, c.side) << c.at.z;
    EXPECT_NEAR(turn, c.turn, 1e-5f) << c.at.z;
    EXPECT_LE(std::fabs(turn), HUDSettings.CursorMaxPush);
  }
}

TEST_F(VehicleMoveCursorTest, AParkedCursorIgnoresSmallDeflectionsAndWakesAtTheParkPoint) {
  cursor().mode = CVehicleMoveCursor::kParked;
  cursor().park_point = Vector3{3.0f, 0.0f, 4.0f};
  cursor().SetStickInput(0.5f, -0.4f);
  EXPECT_EQ(cursor().mode, CVehicleMoveCursor::kParked);
  EXPECT_EQ(cursor().stick_velocity[0], 0.0f);
  cursor().SetStickInput(0.9f, 0.0f);
  EXPECT_EQ(cursor().mode, CVehicleMoveCursor::kActive);
  EXPECT_EQ(cursor().stick_velocity[0], 0.9f);
  EXPECT_EQ(cursor().ring.target_alpha, 1.0f);
  // Other modes take no stick at all.
  cursor().mode = CVehicleMoveCursor::kInactive;
  cursor().SetStickInput(1.0f, 1.0f);
  EXPECT_EQ(cursor().stick_velocity[0], 0.0f);
  EXPECT_EQ(cursor().stick_velocity[1], 0.0f);
}

TEST_F(VehicleMoveCursorTest, ModesFadeTheRingToTheirAlphaAndScale) {
  const HUDSettingsRecord& s = HUDSettings;
  struct Case {
    int32_t mode;
    float target_alpha, target_scale, scale_rate;
  };
  const Case cases[] = {
      {CVehicleMoveCursor::kActive, 1.0f, 1.0f, s.CursorFadeInSpeed},
      {CVehicleMoveCursor::kInactive, s.CursorInactiveAlpha, 1.0f, s.CursorFadeInSpeed},
      {CVehicleMoveCursor::kParked, s.CursorInactiveAlpha, 1.0f, s.CursorFadeInSpeed},
      {CVehicleMoveCursor::kOff, 0.0f, 0.0f, s.CursorFadeOutSpeed},
  };
  for (const Case& c : cases) {
    cursor().SetMode(c.mode, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(cursor().mode, c.mode);
    EXPECT_EQ(cursor().ring.target_alpha, c.target_alpha) << c.mode;
    EXPECT_EQ(cursor().ring.target_scale, c.target_scale) << c.mode;
    EXPECT_EQ(cursor().ring.scale_rate, c.scale_rate) << c.mode;
  }
}

TEST_F(VehicleMoveCursorTest, ABlockedPointDoublesTheRingAndShowsItBlue) {
  CVehicleMoveCursor::Look look = cursor().ChooseLook(Vector3{5.0f, 0.0f, 5.0f});
  EXPECT_EQ(look.colour, HUDSettings.CursorMeshFgColor);
  EXPECT_EQ(look.scale, 1.0f);
  EXPECT_TRUE(look.arrow);
  CursorArea blocked;
  blocked.min = Vector3{0.0f, -5.0f, 0.0f};
  blocked.max = Vector3{10.0f, 5.0f, 10.0f};
  CCommandCursor::Get().area_chain.push_back(blocked);
  look = cursor().ChooseLook(Vector3{5.0f, 0.0f, 5.0f});
  EXPECT_EQ(look.colour, 0xFF1E1EFFu);
  EXPECT_EQ(look.scale, 2.0f);
  EXPECT_TRUE(look.arrow);
}

TEST_F(VehicleMoveCursorTest, TheArrowIsAStrokeAndAnArcOfNineStepsFadingByAnEighth) {
  Vector3 points[CCursorArrowMarker::kPoints];
  CCursorArrowMarker::Points(points);
  EXPECT_EQ(points[0].x, 0.0f);
  EXPECT_FLOAT_EQ(points[1].x, 0.25f);
  EXPECT_FLOAT_EQ(points[1].y, 1.3f);
  // The arc ends at 135 degrees.
  EXPECT_NEAR(points[10].x, 0.25f * std::cos(2.3561945f), 1e-6f);
  EXPECT_NEAR(points[10].z, 0.25f * std::sin(2.3561945f), 1e-6f);
  EXPECT_EQ(CCursorArrowMarker::ArcAlpha(1.0f, 1), 255);
  EXPECT_EQ(CCursorArrowMarker::ArcAlpha(1.0f, 2), 224);
  EXPECT_EQ(CCursorArrowMarker::ArcAlpha(1.0f, 9), 255 - 31 * 8);
  EXPECT_EQ(CCursorArrowMarker::ArcAlpha(0.0f, 1), 0);
}

}  // namespace
