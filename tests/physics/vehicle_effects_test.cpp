// A vehicle's running effects: what its physics block gives them (cues only
// with both a rev and a loop cue, the exhaust transforms), how the exhaust
// level falls once the vehicle slows (once per exhaust a frame), a silent
// engine holding no sound source, and the turret's stop cue after a turn
// of more than 0.35 s only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/positional_sound.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "physics/vehicle.h"
#include "physics/vehicle_effects.h"
#include "physics/vehicle_weapon_reload.h"
#include "render/scene_node.h"

namespace {

class VehicleEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_vehicleWeaponTuning = VehicleWeaponTuning{};
    vehicle_ = new CVehicle;
    Mat4Copy(&vehicle_->Local(), Mat4Identity());
    vehicle_->UpdateWorldMatrix(true);
  }
  void TearDown() override {
    vehicle_->Release();
    CSoundSource::ClearCuesPlayed();
  }
  static int CountCue(uint32_t cue) {
    int count = 0;
    for (const CSoundSource::Cue& played : CSoundSource::CuesPlayed()) count += played.cue == cue ? 1 : 0;
    return count;
  }

  CVehicle* vehicle_ = nullptr;
};

TEST_F(VehicleEffectsTest, TheEngineTakesItsCuesOnlyWithBothARevAndALoopCue) {
  struct Case {
    uint32_t rev, loop;
    bool taken;
  } cases[] = {{11, 12, true}, {0, 12, false}, {11, 0, false}, {0, 0, false}};
  for (const Case& c : cases) {
    CVehicle* vehicle = new CVehicle;
    VehiclePhysicsDescription& d = vehicle->physics;
    d.start_cue = 10;
    d.rev_cue = c.rev;
    d.loop_cue = c.loop;
    d.stop_cue = 13;
    std::snprintf(d.engine_variable, sizeof d.engine_variable, "rpm");
    CVehicleEffects& effects = vehicle->Effects();
    effects.Init();
    EXPECT_EQ(effects.start_cue, c.taken ? 10u : 0u) << c.rev << " " << c.loop;
    EXPECT_EQ(effects.stop_cue, c.taken ? 13u : 0u);
    EXPECT_EQ(effects.rev_cue, c.taken ? c.rev : 0u);
    EXPECT_EQ(effects.loop_cue, c.taken ? c.loop : 0u);
    EXPECT_STREQ(effects.engine_variable, c.taken ? "rpm" : "");
    vehicle->Release();
  }
}

TEST_F(VehicleEffectsTest, AnExhaustIsSetOnlyWhereTheBlockPlacesOneTiltedThenTurned) {
  VehiclePhysicsDescription& d = vehicle_->physics;
  d.exhaust_positions[1] = {-2.0f, 0.5f, 0.75f};
  d.exhaust_angles[1][0] = 0.3f;
  d.exhaust_angles[1][1] = 1.2f;
  // A place that is no number leaves the slot unused.
  d.exhaust_positions[0] = {NAN, 0.0f, 0.0f};
  CVehicleEffects& effects = vehicle_->Effects();
  effects.Init();
  EXPECT_FALSE(effects.ExhaustSet(0));
  EXPECT_FLOAT_EQ(effects.exhaust[0].m[13], CVehicleEffects::kUnusedExhaustHeight);
  ASSERT_TRUE(effects.ExhaustSet(1));
  Matrix44 tilt;
  tilt.RotationA(0.3f);
  Matrix44 yaw;
  Mat4FromYaw(&yaw, 1.2f);
  Matrix44 expected;
  MatrixMultiply(&expected, &tilt, &yaw);
  for (int e = 0; e < 12; ++e) EXPECT_NEAR(effects.exhaust[1].m[e], expected.m[e], 1e-6f) << e;
  EXPECT_FLOAT_EQ(effects.exhaust[1].m[12], -2.0f);
  EXPECT_FLOAT_EQ(effects.exhaust[1].m[13], 0.5f);
  EXPECT_FLOAT_EQ(effects.exhaust[1].m[14], 0.75f);
  EXPECT_FLOAT_EQ(effects.exhaust[1].m[15], 1.0f);
}

TEST_F(VehicleEffectsTest, TheExhaustLevelFallsOncePerExhaustAndStaysAboveZero) {
  struct Case {
    int exhausts;
    float start, dt, expected;
  } cases[] = {
      {1, 1.0f, 1.0f, 0.85f},  // 0.15 a second with one exhaust
      {2, 1.0f, 1.0f, 0.7f},   // twice a frame with two
      {2, 0.5f, 0.5f, 0.35f},
      {1, 0.1f, 1.0f, 0.0f},  // never below 0
      {0, 0.6f, 1.0f, 0.6f},  // no exhaust, no fall
  };
  for (const Case& c : cases) {
    CVehicle* vehicle = new CVehicle;
    Mat4Copy(&vehicle->Local(), Mat4Identity());
    vehicle->UpdateWorldMatrix(true);
    for (int i = 0; i < c.exhausts; ++i) vehicle->physics.exhaust_positions[i] = {-2.0f, 0.2f, i == 0 ? -0.5f : 0.5f};
    CVehicleEffects& effects = vehicle->Effects();
    effects.Init();
    effects.exhaust_level = c.start;
    // Standing still (no rig: no speed), so the level only falls.
    effects.UpdateDustAndExhaust(c.dt);
    EXPECT_NEAR(effects.exhaust_level, c.expected, 1e-6f) << c.exhausts << " exhausts from " << c.start;
    // Nothing shows while still: no effect was taken.
    EXPECT_EQ(effects.ExhaustEffect(0), nullptr);
    EXPECT_EQ(effects.DustEffect(0), nullptr);
    vehicle->Release();
  }
}

TEST_F(VehicleEffectsTest, ASilentOrHiddenEngineHoldsNoSoundSource) {
  CVehicleEffects& effects = vehicle_->Effects();
  effects.loop_cue = 12;
  ASSERT_NE(effects.GetSoundSource(), nullptr);
  effects.engine_sound = 0;
  effects.UpdateEngineSound(0.1f);
  EXPECT_EQ(effects.HeldSoundSource(), nullptr);
  EXPECT_FALSE(effects.LoopPlaying());
  effects.engine_sound = 1;
  ASSERT_NE(effects.GetSoundSource(), nullptr);
  vehicle_->SetHidden(true);
  effects.UpdateEngineSound(0.1f);
  EXPECT_EQ(effects.HeldSoundSource(), nullptr);
  // Destroyed: the engine never starts again.
  effects.start_cue = effects.rev_cue = effects.stop_cue = 5;
  effects.SilenceForGood();
  EXPECT_EQ(effects.loop_cue | effects.start_cue | effects.rev_cue | effects.stop_cue, 0u);
}

TEST_F(VehicleEffectsTest, TheTurretSoundsItsStopOnlyAfterTurningMoreThanAThirdOfASecond) {
  // At 1 rad/s in frames of 0.05 s the sound runs while the error before the
  // frame's step is above 0.02: a turn of 0.31 rad sounds for 0.3 s.
  struct Case {
    float angle;
    float sounded;
    bool stop_cue;
  } cases[] = {{0.21f, 0.2f, false}, {0.31f, 0.3f, false}, {0.46f, 0.45f, true}, {1.01f, 1.0f, true}};
  for (const Case& c : cases) {
    CVehicle* vehicle = new CVehicle;
    auto* turret = new VornObject(CrcStringConst("Turret"));
    turret->AttachTo(vehicle);
    turret->Release();
    Mat4Copy(&vehicle->Local(), Mat4Identity());
    Mat4Copy(&turret->Local(), Mat4Identity());
    vehicle->UpdateWorldMatrix(true);
    vehicle->turret_node = turret;
    vehicle->yaw_rate = 1.0f;
    vehicle->elevation_rate = 1.0f / 3.0f;
    vehicle->vehicle_flags |= CVehicle::kFlagTurretAtRest;
    CSoundSource::ClearCuesPlayed();
    vehicle->AimTurret({std::cos(c.angle), 0.0f, -std::sin(c.angle)});
    float longest = 0.0f;
    for (int f = 0; f < 40; ++f) {
      vehicle->UpdateTurret(0.05f);
      longest = std::max(longest, vehicle->turret_sound_time);
    }
    EXPECT_FALSE(vehicle->IsTurretTurning()) << c.angle;
    EXPECT_NEAR(longest, c.sounded, 1e-4f) << c.angle;
    // On target the sound has stopped and its clock is back at 0.
    EXPECT_FLOAT_EQ(vehicle->turret_sound_time, 0.0f) << c.angle;
    EXPECT_EQ(vehicle->turret_sound, nullptr);
    EXPECT_EQ(CountCue(CVehicle::kTurretStopCue), c.stop_cue ? 1 : 0) << c.angle;
    vehicle->Release();
  }
}

}  // namespace
