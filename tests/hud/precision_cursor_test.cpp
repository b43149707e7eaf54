// The precision cursor: the stick's dead zone and rates, yaw wrapping and
// pitch limits, the aim message at most once every ten turns, the time-out
// that ends the update, the zoom targets and the colours.
#include <gtest/gtest.h>

#include <cmath>

#include "cinematics/camera_system.h"
#include "core/time/clock.h"
#include "hud/hud_controller.h"
#include "hud/hud_settings.h"
#include "hud/hud_state_machine.h"
#include "hud/precision_cursor.h"
#include "input/input_action_handlers.h"
#include "input/precision_shot.h"
#include "core/text/crc_string.h"
#include "world/weapon_record.h"

namespace {

class PrecisionCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CHUDStateMachine::Get().ResetForTest();
    CHUDController::Get().blocked = 0;
    CCameraSystem::Get().Init();
    Cursor().Clear();
    saved_clock_ = CClock::GetGameClock().GetTotal();
  }
  void TearDown() override {
    Cursor().Clear();
    CClock::GetGameClock().Init(saved_clock_);
    CHUDStateMachine::Get().ResetForTest();
  }
  static CPrecisionCursor& Cursor() { return CPrecisionCursor::Get(); }
  uint32_t saved_clock_ = 0;
};

TEST_F(PrecisionCursorTest, TheStickTurnsTheAimPastTheDeadZone) {
  struct Case {
    float stick;
    float yaw;  // after one second
  };
  for (const Case& c : {Case{0.5f, 0.0f}, Case{0.75f, 0.5f}, Case{1.0f, 1.0f}, Case{-0.4f, 0.0f}}) {
    Cursor().yaw = 0.0f;
    Cursor().Aim(c.stick, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(Cursor().yaw, c.yaw) << c.stick;
  }
  // Wraps into [0, 2 pi); pitch stops at its limits.
  Cursor().yaw = 6.2f;
  Cursor().Aim(1.0f, 1.0f, 0.2f);
  EXPECT_NEAR(Cursor().yaw, 6.4f - 6.2831855f, 1e-5f);
  Cursor().Aim(-1.0f, 1.0f, 10.0f);
  EXPECT_EQ(Cursor().pitch, 0.7f);
  EXPECT_GE(Cursor().yaw, 0.0f);
  Cursor().Aim(0.0f, -1.0f, 10.0f);
  EXPECT_EQ(Cursor().pitch, -0.4f);
  // Turning an aimed cursor zooms it back out.
  Cursor().mode = CPrecisionCursor::kAimed;
  Cursor().zoom_blend = 1.0f;
  Cursor().Aim(1.0f, 0.0f, 0.5f);
  EXPECT_EQ(Cursor().mode, CPrecisionCursor::kZooming);
  EXPECT_FLOAT_EQ(Cursor().zoom_blend, 1.0f - 0.8f * 0.5f);
}

TEST_F(PrecisionCursorTest, TheAimDirectionRoundTrips) {
  const float d[3] = {0.0f, 0.0f, 1.0f};
  Cursor().SetAimFromDirection(d);
  const Vector3 back = Cursor().GetAimDirection();
  EXPECT_NEAR(back.x, 0.0f, 1e-6f);
  EXPECT_NEAR(back.z, 1.0f, 1e-6f);
  EXPECT_NEAR(Cursor().yaw, 1.5707964f, 1e-6f);
}

TEST_F(PrecisionCursorTest, TheAimMessageGoesOutOnTurnsOfTenWhenTheAimChangedAndNotAfterTheShot) {
  CPrecisionCursor& cursor = Cursor();
  cursor.shown = 1;
  cursor.mode = CPrecisionCursor::kIdle;
  CClock::GetGameClock().Init(0);
  const uint32_t before = cursor.aim_messages;
  cursor.Update(0.0f);  // the first aim is stored, not sent
  EXPECT_EQ(cursor.aim_messages, before);
  const uint32_t requests = PrecisionShotRequestCounts().aims;
  struct Step {
    uint32_t clock_ms;
    float yaw;
    uint8_t options;
    uint32_t messages;
  };
  const Step steps[] = {
      {33 * 10, 0.0f, 0, 0},                                 // unchanged aim
      {33 * 11, 0.5f, 0, 0},                                 // turn 1
      {33 * 20, 0.5f, 0, 1},                                 // turn 0 with a new aim
      {33 * 30, 0.5f, 0, 1},                                 // the same aim again
      {33 * 40, 0.9f, CPrecisionCursor::kShotSent, 1},       // the shot was sent
  };
  for (const Step& s : steps) {
    CClock::GetGameClock().Init(s.clock_ms);
    cursor.yaw = s.yaw;
    cursor.options = s.options;
    cursor.Update(0.0f);
    EXPECT_EQ(cursor.aim_messages - before, s.messages) << s.clock_ms;
  }
  EXPECT_EQ(PrecisionShotRequestCounts().aims, requests + 1);
  EXPECT_EQ(CCameraSystem::Get().mode_flags & CCameraSystem::kAimPointValid, CCameraSystem::kAimPointValid);
}

TEST_F(PrecisionCursorTest, TheTimeOutEndsTheUpdateWithoutAnAimMessage) {
  CPrecisionCursor& cursor = Cursor();
  cursor.shown = 1;
  cursor.mode = CPrecisionCursor::kAimed;
  cursor.zoom_blend = 1.0f;
  CClock::GetGameClock().Init(0);
  const uint32_t before = cursor.aim_messages;
  cursor.Update(0.0f);
  cursor.timeout_timer = HUDSettings.PrecisionTimeout - 0.01f;
  cursor.yaw = 1.0f;
  cursor.Update(0.1f);
  EXPECT_EQ(cursor.aim_messages, before);
  // In the fade time the reticle fades toward the remaining fraction.
  cursor.timeout_timer = 0.0f;
  cursor.fade = 1.0f;
  cursor.Update(0.0f);
  EXPECT_EQ(cursor.reticle_colour >> 24, HUDSettings.PrecisionLockOnColor >> 24);
  cursor.timeout_timer = HUDSettings.PrecisionTimeout - HUDSettings.PrecisionTimeoutFadeTime * 0.5f;
  cursor.Update(0.05f);
  EXPECT_FLOAT_EQ(cursor.fade, 1.0f - 0.2f);
}

TEST_F(PrecisionCursorTest, ZoomTargetsAndColoursFollowTheSettings) {
  EXPECT_FLOAT_EQ(CPrecisionCursor::ZoomTarget(0.03f), 10.0f);
  EXPECT_FLOAT_EQ(CPrecisionCursor::ZoomTarget(0.0f), 25.0f);
  EXPECT_FLOAT_EQ(CPrecisionCursor::ZoomTarget(0.01f), 25.0f);
  EXPECT_FLOAT_EQ(Cursor().GetZoomRate(), 0.4f);
  EXPECT_FLOAT_EQ(Cursor().GetReticleSize(), 0.03f);
  // Zooming: the blend grows at the zoom rate until the cursor is aimed.
  CPrecisionCursor& cursor = Cursor();
  cursor.shown = 1;
  cursor.mode = CPrecisionCursor::kZooming;
  cursor.options = CPrecisionCursor::kNoTimeout;
  for (int i = 0; i < 3; ++i) cursor.Update(1.0f);
  EXPECT_EQ(cursor.mode, CPrecisionCursor::kAimed);
  EXPECT_EQ(cursor.fade, 1.0f);
  EXPECT_EQ(cursor.reticle_colour, HUDSettings.PrecisionLockOnColor);
  EXPECT_EQ(cursor.occluded_colour, HUDSettings.PrecisionOccludedColor);
  cursor.mode = CPrecisionCursor::kFired;
  cursor.Update(0.125f);
  EXPECT_EQ(cursor.reticle_colour >> 24, static_cast<uint32_t>((HUDSettings.PrecisionInitialColor >> 24) * 0.5f));
  // The reticle floats the distance in front of the eye.
  cursor.distance = 1.75f;
  cursor.PlaceSprites();
  const Vector3 d = cursor.GetAimDirection();
  EXPECT_NEAR(cursor.reticle.m[12], cursor.aim.m[12] + d.x * 1.75f, 1e-5f);
  EXPECT_NEAR(cursor.reticle.m[0], d.x * 1.75f * 0.03f, 1e-6f);
}

// The weapon's record: its cycle time is the zoom time, its scope value the
// zoom value, its scope overlay the reticle icon.
TEST_F(PrecisionCursorTest, TheWeaponRecordGivesTheZoomRateZoomValueAndIcon) {
  ResetWeaponRecords();
  constexpr int kRifle = 22;
  auto* record = const_cast<CWeaponRecord*>(GetWeaponRecord(kRifle));
  ASSERT_NE(record, nullptr);
  CPrecisionCursor& cursor = Cursor();
  struct Case {
    float zoom_time;
    float rate;
  };
  for (const Case& c : {Case{0.5f, 2.0f}, Case{2.5f, 0.4f}, Case{0.0f, 0.4f}, Case{0.00005f, 0.4f}}) {
    record->cycleTime = c.zoom_time;
    cursor.SetWeaponIndex(kRifle);
    EXPECT_FLOAT_EQ(cursor.GetZoomRate(), c.rate) << c.zoom_time;
  }
  EXPECT_FLOAT_EQ(cursor.WeaponZoomValue(), 0.03f);
  cursor.SetWeaponIndex(0);
  EXPECT_FLOAT_EQ(cursor.GetZoomRate(), 0.4f);
  EXPECT_EQ(cursor.WeaponZoomValue(), 0.0f);
  // The icons: the record's overlay, the sniping icon for a record without
  // one, none for index 0.
  record->scopeOverlayHash = CrcStringConst("HUD_other_scope");
  auto* other = const_cast<CWeaponRecord*>(GetWeaponRecord(1));
  other->scopeOverlayHash = 0;
  cursor.Init();
  EXPECT_EQ(cursor.icons[0], 0u);
  EXPECT_EQ(cursor.icons[1], CrcStringConst("HUD_wpn_sniping_01"));
  cursor.SetWeaponIndex(kRifle);
  EXPECT_EQ(cursor.reticle_icon, CrcStringConst("HUD_other_scope"));
  cursor.Reset();
  EXPECT_EQ(cursor.reticle_icon, 0u);
  // The precision camera zooms toward the record's zoom value: 0.03 gives 10.
  cursor.SetWeaponIndex(kRifle);
  record->cycleTime = 2.5f;
  CCameraSystem::Get().precision.SetFlag(CCamera::kActive, true);
  cursor.shown = 1;
  cursor.mode = CPrecisionCursor::kAimed;
  cursor.options = CPrecisionCursor::kNoTimeout;
  cursor.zoom_blend = 1.0f;
  cursor.Update(0.0f);
  EXPECT_NEAR(CCameraSystem::Get().precision.zoom, 10.0f, 1e-4f);
  ResetWeaponRecords();
}

// The reticle's size is the record's scope value, and its own laser is the
// record's lock-on flag: the reticle shows locked on at once, and the HUD
// draws no laser dot for it.
TEST_F(PrecisionCursorTest, TheRecordsScopeValueSizesTheReticleAndItsLaserLocksOn) {
  ResetWeaponRecords();
  constexpr int kRifle = 23;
  auto* record = const_cast<CWeaponRecord*>(GetWeaponRecord(kRifle));
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->launchKind, 0);
  CPrecisionCursor& cursor = Cursor();
  struct Case {
    int weapon;
    float scope;    // the record's scope value
    uint8_t laser;  // the record's own laser
    float size;     // the reticle size read
    bool locks_on;
  };
  for (const Case& c : {Case{kRifle, 0.03f, 0, 0.03f, false}, Case{kRifle, 0.015f, 0, 0.015f, false},
                        Case{kRifle, 0.015f, 1, 0.015f, true}, Case{0, 0.015f, 1, 0.03f, false}}) {
    record->hudScopeValue = c.scope;
    record->hasLaser = c.laser;
    cursor.Clear();
    cursor.SetWeaponIndex(c.weapon);
    EXPECT_FLOAT_EQ(cursor.GetReticleSize(), c.size) << c.weapon << " " << c.scope;
    EXPECT_EQ(cursor.WeaponLocksOn(), c.locks_on) << c.weapon << " " << int{c.laser};
    // The reticle's rows scale by distance x size.
    cursor.distance = 2.0f;
    cursor.PlaceSprites();
    const Vector3 d = cursor.GetAimDirection();
    EXPECT_NEAR(cursor.reticle.m[0], d.x * 2.0f * c.size, 1e-6f);
    // Still zooming: the locked-on colour only for a weapon that locks on.
    cursor.shown = 1;
    cursor.fade = 1.0f;
    cursor.mode = CPrecisionCursor::kZooming;
    cursor.options = CPrecisionCursor::kNoTimeout;
    cursor.Update(0.0f);
    EXPECT_EQ(cursor.reticle_colour,
              c.locks_on ? HUDSettings.PrecisionLockOnColor : HUDSettings.PrecisionInitialColor);
    // Aimed with a laser alpha: a weapon that locks on gets no dot.
    cursor.mode = CPrecisionCursor::kAimed;
    cursor.laser_colour = 0xFFFF0000u;
    cursor.PlaceSprites();
    if (c.locks_on) {
      EXPECT_EQ(cursor.laser_colour >> 24, 0u);
    }
  }
  ResetWeaponRecords();
}

// The laser dot: none without a record or without a target for a bullet
// weapon; 75 along the aim for a weapon that launches projectiles.
TEST_F(PrecisionCursorTest, TheLaserDotMarksOnlyWhatItCan) {
  ResetWeaponRecords();
  int launcher = 0, rifle = 0;
  for (int id = 1; id <= kWeaponCount; ++id) {
    const CWeaponRecord* record = GetWeaponRecord(id);
    if (record->hasLaser != 0) continue;
    if (record->launchKind != 0 && launcher == 0) launcher = id;
    if (record->launchKind == 0 && rifle == 0) rifle = id;
  }
  ASSERT_NE(launcher, 0);
  ASSERT_NE(rifle, 0);
  CPrecisionCursor& cursor = Cursor();
  struct Case {
    int weapon;
    bool marked;
  };
  for (const Case& c : {Case{0, false}, Case{rifle, false}, Case{launcher, true}}) {
    cursor.Clear();
    cursor.SetWeaponIndex(c.weapon);
    cursor.mode = CPrecisionCursor::kAimed;
    cursor.yaw = 0.5f;
    cursor.laser_colour = 0xFFFF0000u;
    const uint32_t placed = cursor.lasers_placed;
    cursor.PlaceSprites();
    EXPECT_EQ(cursor.lasers_placed - placed, c.marked ? 1u : 0u) << c.weapon;
    EXPECT_EQ(cursor.laser_colour >> 24, c.marked ? 255u : 0u) << c.weapon;
    if (!c.marked) continue;
    const Vector3 d = cursor.GetAimDirection();
    EXPECT_NEAR(cursor.laser.m[12], cursor.aim.m[12] + d.x * 75.0f, 1e-3f);
    EXPECT_NEAR(cursor.laser.m[14], cursor.aim.m[14] + d.z * 75.0f, 1e-3f);
  }
  // Not aimed: no dot is placed.
  cursor.mode = CPrecisionCursor::kZooming;
  const uint32_t placed = cursor.lasers_placed;
  cursor.PlaceSprites();
  EXPECT_EQ(cursor.lasers_placed, placed);
}

// The precision axis input turns the aim along the axis its parameter names
// over the real clock's step, and not while the shot's final view runs.
TEST_F(PrecisionCursorTest, TheAxisInputTurnsTheAimExceptAfterTheShot) {
  CClock& real = CClock::GetRealClock();
  const uint32_t saved = real.GetTotal();
  real.Init(0);
  real.Step(100);
  CPrecisionCursor& cursor = Cursor();
  struct Case {
    const char* axis;
    int32_t mode;
    float yaw, pitch;
  };
  for (const Case& c : {Case{"X_AXIS", CPrecisionCursor::kRaising, 0.1f, 0.0f},
                        Case{"Y_AXIS", CPrecisionCursor::kZooming, 0.0f, 0.1f},
                        Case{"X_AXIS", CPrecisionCursor::kFired, 0.0f, 0.0f},
                        Case{"OTHER", CPrecisionCursor::kRaising, 0.0f, 0.0f}}) {
    cursor.yaw = cursor.pitch = 0.0f;
    cursor.mode = c.mode;
    EXPECT_FALSE(InputActionPrecisionCursorAxis(0, 0, 0, CrcString(0, c.axis), true, 1.0f));
    EXPECT_NEAR(cursor.yaw, c.yaw, 1e-6f) << c.axis << " " << c.mode;
    EXPECT_NEAR(cursor.pitch, c.pitch, 1e-6f) << c.axis << " " << c.mode;
  }
  real.Init(saved);
}

}  // namespace
