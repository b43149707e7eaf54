// The precision and shoulder cameras on the controlled soldier of the sample
// level "outpost": the zoom factor of the precision view, the eyes kept off
// walls, the shoulder point kept above the ground below it, the stick's dead
// band, a thorax node the model lacks, and the change of controlled unit.
// The placing tests lift the soldier's thorax node into open sky above
// boxes of their own, so the level's scenery is out of the way.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "characters/human.h"
#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "hud/hud_camera_control.h"
#include "hud/hud_controller.h"
#include "hud/hud_settings.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_world.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

constexpr float kSky = 300.0f;

class PlayerCamerasSampleLevelTest : public SampleLevelLogTest {
 protected:
  void SetUp() override {
    SampleLevelLogTest::SetUp();
    ResetHUDSettings();
    StartUp();
    EnterGame("outpost");
    CCore* core = HUDControlledCore();
    ASSERT_NE(core, nullptr);
    soldier_ = core->GetHuman();
    ASSERT_NE(soldier_, nullptr);
    thorax_ = soldier_->FindInSubtree(CrcStringConst("sld1_ct_thorA"));
    ASSERT_NE(thorax_, nullptr) << "the soldier model lost its thorax node";
  }
  void TearDown() override {
    for (CPhysicsBody* body : bodies_) {
      CPhysicsManager::Get().GetWorld()->RemoveEntity(body);
      body->RemoveReference();
    }
    bodies_.clear();
    ReturnToShell();
    Quit();
    SampleLevelLogTest::TearDown();
  }
  void Box(float x, float y, float z, float hx, float hy, float hz) {
    Matrix44 m = *Mat4Identity();
    SetMatrixRow(m, 3, {x, y, z}, 1.0f);
    CPhysicsBody* body = MakeFixedBoxBody({hx, hy, hz}, m, 1);
    CPhysicsManager::Get().GetWorld()->AddEntity(body, true);
    bodies_.push_back(body);
  }
  // The thorax node at `at`, the soldier's own position 1.3 below it.
  void LiftThorax(const Vector3& at) {
    SetMatrixRow(thorax_->world, 3, at, 1.0f);
    soldier_->SetPositionAndHeading(at - V3(0.0f, 1.3f, 0.0f));
  }
  static Matrix44 LookingAlongX() {
    Matrix44 m = *Mat4Identity();
    OrientationFromYawPitch(0.0f, 0.0f, &m);
    return m;
  }

  CHuman* soldier_ = nullptr;
  VornObject* thorax_ = nullptr;
  std::vector<CPhysicsBody*> bodies_;
};

TEST_F(PlayerCamerasSampleLevelTest, ThePrecisionCameraZoomsByTheWeaponsZoomValue) {
  CPrecisionCamera& precision = CCameraSystem::Get().precision;
  struct Row {
    float zoom_value;
    float progress;
    float zoom;
  };
  for (const Row row : {Row{0.03f, 1.0f, 10.0f}, Row{0.01f, 1.0f, 25.0f}, Row{0.03f, 0.0f, 1.0f},
                        Row{0.06f, 0.5f, 3.0f}, Row{0.0f, 1.0f, 25.0f}}) {
    precision.Activate(row.zoom_value, LookingAlongX());
    ASSERT_TRUE(precision.IsActive());
    EXPECT_EQ(precision.zoom, 1.0f);
    precision.SetZoomProgress(row.progress);
    EXPECT_NEAR(precision.zoom, row.zoom, 1e-4f) << row.zoom_value << " " << row.progress;
  }
  // The HUD blocking the view turns it off, and the zoom no longer moves.
  CHUDController::Get().blocked = 1;
  precision.Update(0.033f);
  EXPECT_FALSE(precision.IsActive());
  EXPECT_EQ(precision.soldier_id, 0u);
  precision.SetZoomProgress(0.5f);
  EXPECT_NEAR(precision.zoom, 25.0f, 1e-4f);
  CHUDController::Get().blocked = 0;
}

TEST_F(PlayerCamerasSampleLevelTest, ThePrecisionEyeKeepsOffAWallBesideAndAnObstacleBehind) {
  CPrecisionCamera& precision = CCameraSystem::Get().precision;
  const Vector3 p{5.0f, kSky, 5.0f};
  LiftThorax(p);
  precision.Activate(0.03f, LookingAlongX());
  ASSERT_TRUE(precision.IsActive());
  // In the open: 0.4 up, 0.41 to the side, 0.33 back.
  precision.PlaceEye();
  EXPECT_NEAR(precision.Eye().x, p.x - 0.33f, 1e-4f);
  EXPECT_NEAR(precision.Eye().y, p.y + 0.4f, 1e-4f);
  EXPECT_NEAR(precision.Eye().z, p.z + 0.41f, 1e-4f);
  // A wall whose face stands 0.3 to the side: the sideways eye stays 0.25
  // from it along its line from the body.
  Box(p.x, p.y, p.z + 0.3f + 1.0f, 3.0f, 3.0f, 1.0f);
  precision.PlaceEye();
  const float side_gap = p.z + 0.3f - precision.Eye().z;
  EXPECT_GT(side_gap, 0.15f);
  EXPECT_LE(side_gap, 0.2501f);
  // An obstacle 0.6 behind the eye's line: the eye stays 0.75 before it.
  Box(p.x - 0.6f - 1.0f, p.y, p.z - 0.8f, 1.0f, 3.0f, 1.09f);
  precision.PlaceEye();
  EXPECT_NEAR(precision.Eye().x - (p.x - 0.6f), 0.75f, 0.02f);
}

TEST_F(PlayerCamerasSampleLevelTest, TheShoulderPointKeepsAboveTheGroundAndTheEyeShortOfAWall) {
  CShoulderCamera& shoulder = CCameraSystem::Get().shoulder;
  const CameraTuning& t = g_CameraTuning;
  const Vector3 p{-5.0f, kSky, -5.0f};
  LiftThorax(p);
  shoulder.Activate({1.0f, 0.0f, 0.0f});
  ASSERT_TRUE(shoulder.IsActive());
  // In the open the eye is 0.62 up, 0.17 aside and 0.69 behind the node.
  EXPECT_NEAR(shoulder.Eye().x, p.x - 0.69f, 1e-4f);
  EXPECT_NEAR(shoulder.Eye().y, p.y + 0.62f, 1e-4f);
  EXPECT_NEAR(shoulder.Eye().z, p.z + 0.17f, 1e-4f);
  struct Row {
    float ground_below;  // the ground's distance below the node
    float point_height;  // the shoulder point's height above that ground
  };
  for (const Row row : {Row{0.5f, t.shoulder_minimum_height}, Row{1.5f, 1.5f}}) {
    const float top = p.y - row.ground_below;
    Box(p.x, top - 0.5f, p.z, 2.0f, 0.5f, 2.0f);
    shoulder.Place();
    EXPECT_NEAR(shoulder.Eye().y - t.shoulder_offset[1], top + row.point_height, 0.01f) << row.ground_below;
    CPhysicsManager::Get().GetWorld()->RemoveEntity(bodies_.back());
    bodies_.back()->RemoveReference();
    bodies_.pop_back();
  }
  // A wall 0.3 behind the shoulder point: the eye about 0.27 behind it.
  const float a_x = p.x;
  Box(a_x - 0.3f - 0.5f, p.y, p.z, 0.5f, 3.0f, 3.0f);
  shoulder.Place();
  EXPECT_NEAR(a_x - shoulder.Eye().x, 0.2727f, 0.01f);
}

TEST_F(PlayerCamerasSampleLevelTest, TheShoulderCameraTurnsBeyondTheDeadBandAndLetsGoOfAnotherUnit) {
  CCameraSystem& system = CCameraSystem::Get();
  CShoulderCamera& shoulder = system.shoulder;
  const CameraTuning& t = g_CameraTuning;
  shoulder.Activate({1.0f, 0.0f, 0.0f});
  ASSERT_TRUE(shoulder.IsActive());
  struct Row {
    float stick;
    float turn;  // yaw goal change over one second
  };
  for (const Row row : {Row{0.5f, 0.0f}, Row{0.75f, 0.5f * t.shoulder_look_yaw_speed},
                        Row{-0.75f, -0.5f * t.shoulder_look_yaw_speed}, Row{1.0f, t.shoulder_look_yaw_speed}}) {
    shoulder.yaw_goal = 0.0f;
    shoulder.ApplyLookInput(row.stick, 0.0f, 0.1f);
    EXPECT_NEAR(shoulder.yaw_goal, row.turn * 0.1f, 1e-5f) << row.stick;
  }
  // The pitch goal stays within the shoulder's limits.
  shoulder.pitch_goal = 0.0f;
  for (int i = 0; i < 100; ++i) shoulder.ApplyLookInput(0.0f, -1.0f, 0.1f);
  EXPECT_FLOAT_EQ(shoulder.pitch_goal, t.shoulder_pitch_maximum);
  // A thorax node the model lacks leaves the camera off.
  const uint32_t name = thorax_->NameHash();
  thorax_->SetNameHash(0);
  shoulder.Activate({1.0f, 0.0f, 0.0f});
  EXPECT_FALSE(shoulder.IsActive());
  thorax_->SetNameHash(name);
  // Another controlled unit turns the camera off at its next update.
  shoulder.Activate({1.0f, 0.0f, 0.0f});
  ASSERT_TRUE(shoulder.IsActive());
  CCore* other = CSpawnManager::Get().FindCore(CrcStringConst("soldier_e"));
  ASSERT_NE(other, nullptr);
  CHUDController::Get().SetControlledUnit(other, 0, false, false, true);
  ASSERT_EQ(HUDControlledCore(), other);
  shoulder.Update(0.033f);
  EXPECT_FALSE(shoulder.IsActive());
  EXPECT_EQ(shoulder.soldier_id, 0u);
}

}  // namespace
