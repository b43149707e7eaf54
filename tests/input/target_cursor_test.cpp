// The target cursor without a level: cone tangents per mode, the stick's
// aim limits, opening and closing, the order block, zoom and the trail's
// brightness and samples; and the HUD line tracer's visible length.
#include <gtest/gtest.h>

#include <cmath>

#include "hud/hud_controller.h"
#include "hud/hud_line_tracer.h"
#include "input/order_cursors.h"
#include "rules/side_relations.h"

namespace {

class TargetCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kept_dot_ = CSideRelations::Get().rules.firing_sectordot;
    CSideRelations::Get().rules.firing_sectordot = 0.95f;
    CHUDController::Get().blocked = 0;
    Cursor().Reset();
  }
  void TearDown() override {
    Cursor().Reset();
    CHUDController::Get().blocked = 0;
    CSideRelations::Get().rules.firing_sectordot = kept_dot_;
  }
  static CTargetCursor& Cursor() { return CTargetCursor::Get(); }
  float kept_dot_ = 0.95f;
};

TEST_F(TargetCursorTest, ConeTangentFollowsModeAndZoom) {
  const struct {
    uint32_t mode;
    bool zoomed;
    float tangent;
  } cases[] = {
      {CTargetCursor::kModeNone, false, 0.32868418f}, {CTargetCursor::kModeFireSector, true, 0.32868418f},
      {CTargetCursor::kModeSmoke, false, 0.35f},      {CTargetCursor::kModeSmoke, true, 0.06f},
      {CTargetCursor::kModeVehicleGun, false, 0.18f}, {CTargetCursor::kModeVehicleGun, true, 0.18f},
  };
  for (const auto& k : cases) {
    CTargetCursor& t = Cursor();
    t.mode = k.mode;
    t.zoomed = k.zoomed ? 1 : 0;
    EXPECT_NEAR(t.GetConeTangent(), k.tangent, 1e-6f) << k.mode << " zoomed " << k.zoomed;
  }
  CTargetCursor& t = Cursor();
  t.mode = CTargetCursor::kModeFireSector;
  t.UpdateFireCone();
  EXPECT_NEAR(t.fire_cone.cos_half_angle, 0.95f, 1e-6f);
}

TEST_F(TargetCursorTest, StickTurnsWithinTheLimits) {
  const struct {
    float x, y, dt;
    float yaw, pitch;
  } cases[] = {
      {0.5f, 0.5f, 1.0f, 0.0f, 0.0f},         // the dead zone's edge does not aim
      {1.0f, 0.0f, 1.0f, 1.0f, 0.0f},         // full deflection: 1 radian a second
      {-1.0f, 0.0f, 1.0f, 5.2831855f, 0.0f},  // yaw stays in [0, 2 pi)
      {0.0f, 1.0f, 5.0f, 0.0f, 0.7f},         // pitch stops at 0.7
      {0.0f, -1.0f, 5.0f, 0.0f, -0.4f},       // and at -0.4
  };
  for (const auto& k : cases) {
    CTargetCursor& t = Cursor();
    t.Reset();
    t.SetActive(true);
    t.Turn(k.x, k.y, k.dt);
    EXPECT_NEAR(t.yaw, k.yaw, 1e-5f) << k.x << "," << k.y;
    EXPECT_NEAR(t.pitch, k.pitch, 1e-5f) << k.x << "," << k.y;
    EXPECT_GE(t.yaw, 0.0f);
    EXPECT_LT(t.yaw, 6.2831855f);
    // The cone's direction follows the aim.
    EXPECT_NEAR(t.fire_cone.direction.y, std::sin(t.pitch), 1e-5f);
  }
  // Held: the stick changes nothing, the transform is rebuilt anyway.
  CTargetCursor& t = Cursor();
  t.state = kCursorHeld;
  t.origin = Vector3{1, 2, 3};
  const float yaw = t.yaw;
  t.Turn(1.0f, 1.0f, 1.0f);
  EXPECT_EQ(t.yaw, yaw);
  EXPECT_EQ(t.fire_cone.origin.y, 2.0f);
}

TEST_F(TargetCursorTest, OpeningClosingAndTheOrderBlock) {
  CTargetCursor& t = Cursor();
  t.SetActive(true);
  EXPECT_EQ(t.active, 1);
  EXPECT_EQ(t.state, kCursorActive);
  // Opening an open cursor keeps its mode.
  t.mode = CTargetCursor::kModeSmoke;
  t.SetActive(true);
  EXPECT_EQ(t.mode, CTargetCursor::kModeSmoke);
  t.SetActive(false);
  EXPECT_EQ(t.state, kCursorOff);
  // Blocked: stays closed.
  CHUDController::Get().blocked = 1;
  t.SetActive(true);
  EXPECT_EQ(t.active, 0);
  // A block that starts while open closes it at the next update.
  CHUDController::Get().blocked = 0;
  t.SetActive(true);
  CHUDController::Get().blocked = 1;
  t.Update(0.033f);
  EXPECT_EQ(t.active, 0);
  EXPECT_EQ(t.state, kCursorOff);
}

TEST_F(TargetCursorTest, BrightnessTrailAndZoom) {
  CTargetCursor& t = Cursor();
  t.SetActive(true);
  // A long step adds only 0.1 s of samples (34 at one per 0.003 s).
  t.Update(1.0f);
  EXPECT_EQ(t.brightness, 1.0f);
  EXPECT_EQ(t.trail.Count(), 34);
  EXPECT_NEAR(t.trail_phase, 34 * 0.09f, 1e-3f);
  // Held fades towards 0.25 at 4 a second; the trail gets shorter.
  t.state = kCursorHeld;
  t.Update(0.1f);
  EXPECT_NEAR(t.brightness, 0.6f, 1e-6f);
  t.Update(1.0f);
  EXPECT_EQ(t.brightness, 0.25f);
  EXPECT_EQ(t.trail.visible_length, 117);
  // Zoom restarts the trail even when closed.
  t.SetActive(false);
  t.trail.first_append = 0;
  t.SetZoomed(true);
  EXPECT_EQ(t.trail.first_append, 1);
  EXPECT_EQ(t.zoomed, 1);
}

TEST(HUDLineTracer, VisibleLengthFromIntensityAndDecay) {
  const struct {
    float intensity, decay;
    int length;
  } cases[] = {
      {1.0f, 0.965f, 156}, {0.25f, 0.965f, 117}, {0.0f, 0.965f, 1}, {1.0f, 0.999f, 255}, {1.0f, 0.5f, 8}};
  for (const auto& k : cases)
    EXPECT_EQ(CHUDLineTracer::VisibleLength(k.intensity, k.decay), k.length) << k.intensity << " " << k.decay;
  CHUDLineTracer tracer(0.5f, 0.5f, 3.0f);
  tracer.Append(Vector3{1, 0, 0}, 0);
  tracer.ResetAll();
  EXPECT_EQ(tracer.brightness, 1.0f);
  EXPECT_EQ(tracer.decay, 0.965f);
  EXPECT_EQ(tracer.merge, -1.01f);
  EXPECT_EQ(tracer.Count(), 0);
  EXPECT_EQ(tracer.visible_length, 156);
}

}  // namespace
