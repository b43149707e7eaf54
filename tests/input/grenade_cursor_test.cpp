// The grenade cursor's own rules: the yaw wraps into [0, 2 pi), the sticks'
// dead zone and rates, the held mode ignoring them, and a change of grenade
// type clamping the range and placing the elevation at the range fraction.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/ai_soldier.h"
#include "ai/leader_record.h"
#include "core/text/crc_string.h"
#include "hud/hud_settings.h"
#include "input/order_cursors.h"
#include "rules/side_relations.h"

namespace {

// Axis names are passed hashed. In these tests X turns the yaw, Y changes the range (or the
// elevation once toggled) and W the elevation.
constexpr uint32_t kX = CrcStringConst("X_AXIS");
constexpr uint32_t kY = CrcStringConst("Y_AXIS");
constexpr uint32_t kW = CrcStringConst("W_AXIS");

// Both the cursor and the side rules are global singletons, so every test starts from the same
// frag setup and puts the rules back afterwards.
class GrenadeCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kept_ = CSideRelations::Get().rules;
    // With the frag minimums of 3 and 15 degrees, these maximums give the limits 3 to 10 and 15 to
    // 85 on which the expected numbers below rest.
    CSideRelations::Get().rules.grenade_max_range = 10.0f;
    CSideRelations::Get().rules.grenade_max_angle = 85.0f;
    CGrenadeCursor& cursor = CGrenadeCursor::Get();
    cursor.Reset();
    cursor.grenade_type = CGrenadeCursor::kTypeFrag;
    // The order matters: the limits follow from the type and the rules, and the fraction is then
    // placed between those limits, giving range 7.9 and elevation 64.
    cursor.UpdateLimits();
    cursor.SetRangeFraction(0.7f);
    cursor.SetYaw(0.0f);
    cursor.axis_toggle = 0;
    // Open without a thrower: the sticks act, nothing is simulated.
    cursor.active = 1;
    cursor.mode = kCursorActive;
  }
  void TearDown() override {
    CGrenadeCursor::Get().Reset();
    // The whole struct goes back, which also undoes the suppressed scale that one test changes.
    CSideRelations::Get().rules = kept_;
  }
  CSideRelations::RulesValues kept_{};
};

// 7 radians is one turn too many and comes back as about 0.717; -0.5 comes back as about 5.783.
// The aim stays level, with the cosine of the wrapped yaw in x.
TEST_F(GrenadeCursorTest, TheYawWrapsAndTheAimFollowsIt) {
  CGrenadeCursor& cursor = CGrenadeCursor::Get();
  cursor.SetYaw(7.0f);
  EXPECT_NEAR(cursor.yaw, 7.0f - 6.2831855f, 1e-5f);
  EXPECT_NEAR(cursor.aim_direction.x, std::cos(cursor.yaw), 1e-6f);
  EXPECT_EQ(cursor.aim_direction.y, 0.0f);
  cursor.SetYaw(-0.5f);
  EXPECT_NEAR(cursor.yaw, 6.2831855f - 0.5f, 1e-5f);
  // A value that is no number leaves the aim.
  const float yaw = cursor.yaw;
  cursor.SetYaw(NAN);
  EXPECT_EQ(cursor.yaw, yaw);
}

// The formula is angle - 2 pi x floor(angle / 2 pi). For -0.1 the floor is -1, so one full turn is
// added and 6.1831856 results.
TEST_F(GrenadeCursorTest, TheYawWrapsByTheFloorFormulaWhateverItsSize) {
  CGrenadeCursor& cursor = CGrenadeCursor::Get();
  struct Case {
    float angle;
    float yaw;
  };
  for (const Case c : {Case{-0.1f, 6.1831856f}, Case{7.0f, 0.7168145f}, Case{0.0f, 0.0f}}) {
    SCOPED_TRACE(c.angle);
    cursor.SetYaw(c.angle);
    EXPECT_FLOAT_EQ(cursor.yaw, c.yaw);
  }
  // A huge angle takes one step (no loop) and stays finite; values that are
  // no number, or infinite, leave the aim.
  for (float angle : {1.0e30f, -1.0e30f, 123456.7f}) {
    // At 1e30 neighbouring floats lie much further apart than 2 pi, so taking off one turn at a
    // time would never change the value. No exact yaw is meaningful there, only a finite one.
    cursor.SetYaw(angle);
    EXPECT_TRUE(std::isfinite(cursor.yaw)) << angle;
    EXPECT_TRUE(std::isfinite(cursor.aim_direction.x)) << angle;
  }
  // A known yaw, so that the exact comparison shows the refused angles changed nothing.
  cursor.SetYaw(1.0f);
  for (float angle : {INFINITY, -INFINITY, NAN}) {
    cursor.SetYaw(angle);
    EXPECT_EQ(cursor.yaw, 1.0f) << angle;
  }
  // Non-finite stick values are ignored.
  cursor.ApplyStickInput(kX, NAN, 0.0f, 1.0f);
  // Here the push is valid and the time step is infinite; multiplied together they would make the
  // yaw infinite.
  cursor.ApplyStickInput(kX, 1.0f, 0.0f, INFINITY);
  EXPECT_EQ(cursor.yaw, 1.0f);
}

// Each value is min + (max - min) x fraction. Smoke runs from 10 to 45 degrees and 2 to 9 in
// range, so 0.7 gives 34.5 and 6.9. Fractions of 2 and -1 are held to 1 and 0, which land on the
// limits.
TEST_F(GrenadeCursorTest, TheRangeFractionPlacesBothBetweenTheTypesLimits) {
  CGrenadeCursor& cursor = CGrenadeCursor::Get();
  struct Case {
    int32_t type;
    float fraction;
    float elevation;
    float range;
  };
  for (const Case c : {Case{CGrenadeCursor::kTypeFrag, 0.7f, 64.0f, 7.9f},
                       Case{CGrenadeCursor::kTypeSmoke, 0.7f, 34.5f, 6.9f},
                       Case{CGrenadeCursor::kTypeFrag, 2.0f, 85.0f, 10.0f},
                       Case{CGrenadeCursor::kTypeSmoke, -1.0f, 10.0f, 2.0f}}) {
    SCOPED_TRACE(testing::Message() << c.type << " at " << c.fraction);
    // Writing the field directly skips the work of SetGrenadeType, so the limits must be refreshed
    // by hand before the fraction is placed.
    cursor.grenade_type = c.type;
    cursor.UpdateLimits();
    cursor.SetRangeFraction(c.fraction);
    EXPECT_FLOAT_EQ(cursor.elevation, c.elevation);
    EXPECT_FLOAT_EQ(cursor.range, c.range);
  }
}

// The range serves as the launch speed: its cosine share goes along the aim and its sine share
// upwards. At 45 degrees and 10, both are 7.071.
TEST_F(GrenadeCursorTest, TheLaunchFollowsTheAimAtTheElevationAndRange) {
  struct Case {
    Vector3 aim;
    float elevation, range;
    Vector3 launch;
  };
  for (const Case& c : {Case{{1.0f, 0.0f, 0.0f}, 45.0f, 10.0f, {7.0710683f, 7.0710683f, 0.0f}},
                        Case{{0.0f, 0.0f, 1.0f}, 0.0f, 4.0f, {0.0f, 0.0f, 4.0f}},
                        Case{{1.0f, 0.0f, 0.0f}, 90.0f, 3.0f, {0.0f, 3.0f, 0.0f}},
                        Case{{1.0f, 0.0f, 0.0f}, 30.0f, 0.0f, {0.0f, 0.0f, 0.0f}}}) {
    SCOPED_TRACE(testing::Message() << c.elevation << " / " << c.range);
    const Vector3 v = CGrenadeCursor::LaunchVelocity(c.aim, c.elevation, c.range);
    // A tolerance is needed because the float cosine of 90 degrees is not exactly zero.
    EXPECT_NEAR(v.x, c.launch.x, 1e-6f);
    EXPECT_NEAR(v.y, c.launch.y, 1e-6f);
    EXPECT_NEAR(v.z, c.launch.z, 1e-6f);
  }
}

TEST_F(GrenadeCursorTest, TheSticksTurnSetTheRangeAndTheElevationPastTheDeadZone) {
  CGrenadeCursor& cursor = CGrenadeCursor::Get();
  struct Case {
    const char* what;
    uint32_t axis;
    float y;
    uint8_t toggle;
    float range_change;
    float elevation_change;
  };
  // Range 3 + 7 x 0.7 = 7.9 and elevation 15 + 70 x 0.7 = 64 to start.
  const Case cases[] = {
      {"0.5 is not pushed", kY, 0.5f, 0, 0.0f, 0.0f},
      {"-0.5 is not pushed", kY, -0.5f, 0, 0.0f, 0.0f},
      {"0.75 counts 0.5", kY, 0.75f, 0, 0.5f * 3.7878788f, 0.0f},
      {"-1.0 counts -1.0", kY, -1.0f, 0, -3.7878788f, 0.0f},
      {"W sets the elevation", kW, -1.0f, 0, 0.0f, -15.151515f},
      {"toggled, Y sets the elevation", kY, 1.0f, 1, 0.0f, 15.151515f},
  };
  for (const Case& c : cases) {
    // Every case restarts from 7.9 and 64, far enough from the limits that a one-second push is
    // not clamped; the largest range reached is about 9.79 of 10.
    cursor.SetRangeFraction(0.7f);
    cursor.axis_toggle = c.toggle;
    const float range = cursor.range, elevation = cursor.elevation;
    EXPECT_NEAR(range, 7.9f, 1e-5f) << c.what;
    EXPECT_NEAR(elevation, 64.0f, 1e-4f) << c.what;
    cursor.ApplyStickInput(c.axis, 0.0f, c.y, 1.0f);
    EXPECT_NEAR(cursor.range, range + c.range_change, 1e-5f) << c.what;
    EXPECT_NEAR(cursor.elevation, elevation + c.elevation_change, 1e-4f) << c.what;
  }
  // The range and the elevation stop at their limits.
  cursor.axis_toggle = 0;
  // Ten seconds of full push would add about 37.9, far past the maximum, so the exact 10 can only
  // come from the clamp.
  cursor.ApplyStickInput(kY, 0.0f, 1.0f, 10.0f);
  EXPECT_EQ(cursor.range, 10.0f);
  cursor.ApplyStickInput(kW, 0.0f, -1.0f, 10.0f);
  EXPECT_EQ(cursor.elevation, 15.0f);
  // The yaw turns 1.5 radians a second at full push.
  cursor.SetYaw(1.0f);
  // 1.5 x 1.0 x 0.5 s adds 0.75 to the yaw of 1.
  cursor.ApplyStickInput(kX, 1.0f, 0.0f, 0.5f);
  EXPECT_NEAR(cursor.yaw, 1.75f, 1e-5f);
  // Held: every push is ignored; closed likewise.
  cursor.mode = kCursorHeld;
  cursor.ApplyStickInput(kX, 1.0f, 0.0f, 0.5f);
  EXPECT_NEAR(cursor.yaw, 1.75f, 1e-5f);
  cursor.mode = kCursorActive;
  // The mode is active again, so only the closed flag can be what stops this push.
  cursor.active = 0;
  cursor.ApplyStickInput(kX, 1.0f, 0.0f, 0.5f);
  EXPECT_NEAR(cursor.yaw, 1.75f, 1e-5f);
}

// A range of 9.5 is legal for frag but above smoke's 9, so it is cut to 9. The elevation is not
// clamped but placed anew, at 0.7 of smoke's limits.
TEST_F(GrenadeCursorTest, ATypeChangeClampsTheRangeAndPlacesTheElevation) {
  CGrenadeCursor& cursor = CGrenadeCursor::Get();
  cursor.range = 9.5f;
  cursor.SetGrenadeType(CGrenadeCursor::kTypeSmoke);
  EXPECT_EQ(cursor.grenade_type, CGrenadeCursor::kTypeSmoke);
  EXPECT_EQ(cursor.range, 9.0f);
  EXPECT_NEAR(cursor.elevation, 10.0f + 35.0f * 0.7f, 1e-5f);
  EXPECT_EQ(cursor.range_min, 2.0f);
  EXPECT_EQ(cursor.elevation_max, 45.0f);
  // The same type again only refreshes the limits.
  cursor.range = 5.0f;
  // Both values lie inside smoke's limits, so a refresh keeps them; a full type change would have
  // moved the elevation to 34.5.
  cursor.elevation = 20.0f;
  cursor.SetGrenadeType(CGrenadeCursor::kTypeSmoke);
  EXPECT_EQ(cursor.range, 5.0f);
  EXPECT_EQ(cursor.elevation, 20.0f);
  // Not a grenade type: nothing.
  cursor.SetGrenadeType(7);
  EXPECT_EQ(cursor.grenade_type, CGrenadeCursor::kTypeSmoke);
  cursor.SetGrenadeType(CGrenadeCursor::kTypeFrag);
  EXPECT_EQ(cursor.range_max, 10.0f);
  EXPECT_EQ(cursor.elevation_max, 85.0f);
  // Without a target the aim counts as far from the thrower.
  EXPECT_TRUE(cursor.IsTargetFarFromThrower());
}

}  // namespace

// Opening must work out the limits from the thrower before placing the throw. Suppression scales
// only the range maximum, so the elevation is 64 in both cases.
TEST_F(GrenadeCursorTest, OpeningPlacesTheThrowBetweenTheThrowersLimitsEvenBeforeAnyWereComputed) {
  struct Case {
    const char* what;
    int32_t state;
    float elevation;
    float range;
  };
  // Fraction 0.7: elevation 15 + 70 x 0.7, speed 3 + 7 x 0.7; a suppressed
  // thrower's maximum (10 x 0.1) lies below the minimum and wins.
  CSideRelations::Get().rules.grenade_suppressed_scale = 0.1f;
  for (const Case& c : {Case{"calm", 0, 64.0f, 7.9f}, Case{"suppressed", kCommandSuppressed, 64.0f, 1.0f}}) {
    CGrenadeCursor& cursor = CGrenadeCursor::Get();
    cursor.Reset();
    // If opening used these stale zero limits, range and elevation would both come out as 0.
    cursor.range_min = cursor.range_max = cursor.elevation_min = cursor.elevation_max = 0.0f;
    cursor.range = cursor.elevation = 0.0f;
    CAISoldier thrower;
    // The state is set before opening because the limits computed there depend on it.
    thrower.record.state = c.state;
    cursor.SetActive(true, &thrower);
    ASSERT_EQ(cursor.active, 1) << c.what;
    EXPECT_NEAR(cursor.elevation, c.elevation, 1e-4f) << c.what;
    EXPECT_NEAR(cursor.range, c.range, 1e-4f) << c.what;
    // The thrower is local to this pass of the loop, so the cursor is closed before he is
    // destroyed.
    cursor.SetActive(false, nullptr);
  }
}

// The distance is measured over x and z, and exactly 10 (6 and 8) still counts as near. Only frags
// give the error colour, and a target at the origin reads as no target rather than as one at the
// thrower's feet.
TEST_F(GrenadeCursorTest, AFragComingToRestWithinTenOfTheThrowerStartsInTheErrorColour) {
  struct Case {
    const char* what;
    int32_t type;
    float x, z;
    bool error;
  };
  const Case cases[] = {
      {"frag 9 away", CGrenadeCursor::kTypeFrag, 9.0f, 0.0f, true},
      {"frag 9 away on the other axis", CGrenadeCursor::kTypeFrag, 0.0f, -9.0f, true},
      {"frag exactly 10 away", CGrenadeCursor::kTypeFrag, 6.0f, 8.0f, true},
      {"frag 11 away", CGrenadeCursor::kTypeFrag, 11.0f, 0.0f, false},
      {"smoke 9 away", CGrenadeCursor::kTypeSmoke, 9.0f, 0.0f, false},
      {"no target yet", CGrenadeCursor::kTypeFrag, 0.0f, 0.0f, false},
  };
  const HUDSettingsRecord& s = HUDSettings;
  CGrenadeCursor& cursor = CGrenadeCursor::Get();
  CAISoldier thrower;  // at the origin
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cursor.thrower_actor = &thrower;
    cursor.grenade_type = c.type;
    cursor.target[0] = c.x;
    cursor.target[1] = 0.0f;
    cursor.target[2] = c.z;
    cursor.UpdatePathColours();
    // Colours are packed with red in bits 16 to 23 and green in bits 8 to 15; 0.003921569 is
    // 1/255, which brings a channel into 0 to 1.
    const uint32_t start = c.error ? s.ErrColor : s.FgColor;
    EXPECT_FLOAT_EQ(cursor.start_colour[0], static_cast<float>((start >> 16) & 0xFFu) * 0.003921569f);
    EXPECT_FLOAT_EQ(cursor.start_colour[1], static_cast<float>((start >> 8) & 0xFFu) * 0.003921569f);
    // The end colour is the hit colour in every case, whether or not the start shows the error.
    EXPECT_FLOAT_EQ(cursor.end_colour[1], static_cast<float>((s.HitColor >> 8) & 0xFFu) * 0.003921569f);
  }
  // Without a thrower the aim counts as far: the foreground colour.
  cursor.thrower_actor = nullptr;
  cursor.grenade_type = CGrenadeCursor::kTypeFrag;
  // At 9 away a frag would show the error colour if a thrower were set, so the foreground colour
  // here comes from the missing thrower alone.
  cursor.target[0] = 9.0f;
  cursor.UpdatePathColours();
  EXPECT_FLOAT_EQ(cursor.start_colour[1], static_cast<float>((s.FgColor >> 8) & 0xFFu) * 0.003921569f);
  // The cursor outlives the test, so the target is returned to the value that reads as none.
  cursor.target[0] = cursor.target[2] = 0.0f;
}
