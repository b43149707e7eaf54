// The soldier and follow cameras over a physics world with boxes for walls
// and ceilings: the probes cast real rays, so the eye keeps out of them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "cinematics/camera_box_world.h"
#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "core/math/matrix_ops.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_world.h"
#include "world/game_object.h"

namespace {

class CameraControllersTest : public CameraBoxWorldTest {};

TEST_F(CameraControllersTest, RaysMeetTheBoxes) {
  Box(5.0f, 0.0f, 0.0f, 0.5f, 5.0f, 5.0f);
  Vector3 point;
  EXPECT_TRUE(CameraRayHit({0.0f, 1.0f, 0.0f}, {10.0f, 1.0f, 0.0f}, &point, nullptr));
  EXPECT_NEAR(point.x, 4.5f, 0.05f);
  EXPECT_TRUE(CameraCastRay({0.0f, 1.0f, 0.0f}, {10.0f, 1.0f, 0.0f}, 11, nullptr, nullptr));
  Vector3 out;
  PullBackFromScenery({0.0f, 1.0f, 0.0f}, {3.0f, 1.0f, 0.0f}, &out, 0.1f);
  EXPECT_EQ(out.x, 3.0f);  // a free line leaves the eye
  PullBackFromScenery({0.0f, 1.0f, 0.0f}, {8.0f, 1.0f, 0.0f}, &out, 0.1f);
  EXPECT_NEAR(out.x, 4.4f, 0.05f);
}

TEST_F(CameraControllersTest, FollowPivotSitsUnderACeilingOrThreeMetresUp) {
  CFollowCamera& follow = CCameraSystem::Get().follow;
  struct Row {
    bool ceiling;
    float pivot_height;
  };
  for (const Row row : {Row{false, 3.0f}, Row{true, 2.2f}}) {
    CPhysicsBody* ceiling = row.ceiling ? Box(0.0f, 2.51f, 0.0f, 4.0f, 0.01f, 4.0f) : nullptr;
    follow.smoothed = {0.0f, 0.0f, 0.0f};
    follow.RefreshPivot();
    EXPECT_NEAR(CFollowCamera::Pivot().y, row.pivot_height, 0.05f) << row.ceiling;
    if (ceiling != nullptr) RemoveBox(ceiling);
  }
}

TEST_F(CameraControllersTest, FollowDistanceSettlesInTheOpenAndPullsInBeforeAWall) {
  CCameraSystem& system = CCameraSystem::Get();
  CFollowCamera& follow = system.follow;
  CGameObject* target = Object(0.0f, 0.0f, 0.0f);
  system.SetTarget(target);
  // The view flies to the follow camera; stopped here, the follow camera
  // alone is shown.
  EXPECT_EQ(system.ActiveController(), CCameraSystem::kFlyTo);
  EXPECT_EQ(system.fly_to.destination, &follow);
  system.fly_to.Stop();
  EXPECT_EQ(system.ActiveController(), CCameraSystem::kFollow);
  EXPECT_EQ(follow.Target(), target);
  // In the open: 9.0 (default distance plus margin), allowed up to 9.45.
  follow.distance = follow.distance_goal = 3.0f;
  follow.Update(0.033f);
  EXPECT_GT(follow.distance, 3.0f);
  EXPECT_NEAR(follow.allowed_maximum, 9.45f, 1e-4f);
  for (int i = 0; i < 300; ++i) follow.Update(0.033f);
  EXPECT_NEAR(follow.distance, 9.0f, 0.01f);
  // A wall 2 m behind the pivot: the distance comes in to 1.5.
  const Vector3 pivot = CFollowCamera::Pivot();
  const Vector3 back = DirectionFromYawPitch(follow.yaw, follow.pitch) * -1.0f;
  const Vector3 at = pivot + back * 2.25f;
  CPhysicsBody* wall = Box(at.x, at.y, at.z, 0.25f, 6.0f, 6.0f);
  float before = follow.distance;
  follow.Update(0.033f);
  EXPECT_LT(follow.distance, before);
  for (int i = 0; i < 300; ++i) follow.Update(0.033f);
  EXPECT_NEAR(follow.distance, 1.5f, 0.1f);
  EXPECT_GE(follow.distance, 0.5f);
  // The eye stays in front of the wall.
  EXPECT_GT(Dot3(follow.Eye() - pivot, back), 0.0f);
  EXPECT_LT(Dot3(follow.Eye() - pivot, back), 2.0f);
  RemoveBox(wall);
  before = follow.distance;
  follow.Update(0.033f);
  EXPECT_GT(follow.distance, before);
  // The same object again starts nothing.
  system.SetTarget(target);
  EXPECT_EQ(system.slots[2], 0);
}

TEST_F(CameraControllersTest, SoldierCameraShortensBeforeAWallAndGrowsBack) {
  CSoldierCamera& camera = CCameraSystem::Get().soldier;
  CGameObject* soldier = Object(0.0f, 0.0f, 0.0f);
  camera.SetSoldier(soldier, false);
  camera.base_distance = 3.0f;
  camera.yaw = 0.0f;
  camera.pitch = 0.0f;
  SoldierPlacement r;
  r.position = {0.0f, 0.0f, 0.0f};
  r.distance = 3.0f;
  r.height = 0.6f;
  camera.Place(r);
  EXPECT_EQ(r.distance, 3.0f);
  // A wall square to the line from the look point to the eye, 2 m away.
  Box(-2.25f, 0.6f, 0.0f, 0.25f, 3.0f, 3.0f);
  r.distance = 3.0f;
  camera.Place(r);
  EXPECT_NEAR(r.distance, 1.9f, 0.01f);
  camera.distance = 3.0f;
  camera.request = r;
  camera.Step(0.01f);
  EXPECT_NEAR(camera.distance, 1.9f, 0.01f);  // at once
}

TEST_F(CameraControllersTest, APlacementAskedAgainSeesEveryChangeOfWhatItReads) {
  // After each change the placement must be the one worked out anew, and
  // differ from the first (so that a stale answer would show).
  CSoldierCamera& camera = CCameraSystem::Get().soldier;
  CameraTuning& tuning = g_CameraTuning;
  const CameraTuning saved = tuning;
  struct Case {
    const char* name;
    std::function<void(SoldierPlacement&)> change;
    bool moves;
  } cases[] = {
      {"nothing", [](SoldierPlacement&) {}, false},
      {"a wall nearer", [this](SoldierPlacement&) { Box(-1.25f, 0.6f, 0.0f, 0.25f, 3.0f, 3.0f); }, true},
      {"the margin", [&tuning](SoldierPlacement&) { tuning.scenery_margin = 0.3f; }, true},
      {"the side probes", [&tuning](SoldierPlacement&) { tuning.side_push_gain = 0.2f; }, true},
      {"the eye's height", [&camera](SoldierPlacement&) { camera.height_offset = 1.5f; }, true},
      {"the heading", [](SoldierPlacement& r) { r.yaw = 0.3f; }, true},
      {"the distance", [](SoldierPlacement& r) { r.distance = 1.0f; }, true},
  };
  for (const Case& c : cases) {
    CSoldierCamera::ResetSharedState();
    camera.height_offset = 0.0f;
    tuning = saved;
    Box(-2.25f, 0.6f, 0.0f, 0.25f, 3.0f, 3.0f);
    Box(0.0f, 0.6f, 1.0f, 3.0f, 3.0f, 0.25f);  // the side probes meet it
    SoldierPlacement asked;
    asked.distance = 3.0f;
    asked.height = 0.6f;
    SoldierPlacement first = asked;
    camera.Place(first);
    c.change(asked);
    SoldierPlacement again = asked;
    camera.Place(again);
    SoldierPlacement anew = asked;
    camera.PlaceAnew(anew);
    EXPECT_EQ(std::memcmp(&again, &anew, sizeof(anew)), 0) << c.name;
    const bool moved = std::memcmp(&again, &first, sizeof(first)) != 0;
    EXPECT_EQ(moved, c.moves) << c.name << ": " << first.distance << " " << first.side_steer << " / "
                              << again.distance << " " << again.side_steer;
    for (CPhysicsBody* body : bodies_)
      if (body->GetWorld() != nullptr) RemoveBox(body);
  }
  tuning = saved;
  camera.height_offset = 0.0f;
}

TEST_F(CameraControllersTest, SoldierCameraEdgeCases) {
  CSoldierCamera& camera = CCameraSystem::Get().soldier;
  // TurnByCursor caps the step at 1/15 s.
  camera.yaw = 0.0f;
  camera.TurnByCursor(1.0f, 0.0f, 0.5f);
  EXPECT_FLOAT_EQ(camera.yaw, 0.046666667f);
  camera.look_flags = CSoldierCamera::kLookLocked;
  camera.TurnByCursor(1.0f, 0.0f, 0.5f);
  EXPECT_FLOAT_EQ(camera.yaw, 0.046666667f);
  camera.look_flags = 0;
  // The stick sets the pitch directly around the bias with a soldier.
  CGameObject* soldier = Object(0.0f, 0.0f, 0.0f);
  camera.SetSoldier(soldier, false);
  struct Row {
    float y;
    float pitch;
    float yaw_input;
  };
  const Row rows[] = {{-1.0f, 0.54f, 0.0f}, {1.0f, -0.8f, 0.0f}, {0.0f, -0.2f, 0.0f}, {0.5f, -0.2f, 0.0f}};
  for (const Row& row : rows) {
    camera.ApplyLookInput(0.0f, row.y, 0.033f);
    EXPECT_NEAR(camera.pitch, row.pitch, 1e-6f) << row.y;
  }
  for (float x : {0.5f, -0.4f}) {
    camera.ApplyLookInput(x, 0.0f, 0.033f);
    EXPECT_EQ(camera.yaw_input, 0.0f) << x;
  }
  camera.ApplyLookInput(1.0f, 0.0f, 0.033f);
  EXPECT_EQ(camera.yaw_input, 1.0f);
  // A frame of 0.025 s runs sub-steps of 0.01, 0.01 and 0.005; 0.0005 none.
  CSoldierCamera::ResetSharedState();
  camera.Update(0.0005f);
  EXPECT_FLOAT_EQ(CSoldierCamera::Leftover(), 0.0005f);
  CSoldierCamera::ResetSharedState();
  camera.Update(0.025f);
  EXPECT_NEAR(CSoldierCamera::Leftover(), 0.0f, 1e-6f);
  // A target point beyond 1000 m is replaced by the soldier's position.
  soldier->Local().m[12] = 2000.0f;
  soldier->UpdateWorldMatrix(true);
  camera.previous = {2000.0f, 0.0f, 0.0f};
  camera.PrepareFrame(0.033f);
  EXPECT_EQ(camera.predicted.x, 2000.0f);
  // A jump faster than 50 m/s moves the smoothed position at once.
  camera.smoothed = {0.0f, 0.0f, 0.0f};
  camera.previous = {0.0f, 0.0f, 0.0f};
  soldier->Local().m[12] = 10.0f;
  soldier->UpdateWorldMatrix(true);
  camera.PrepareFrame(0.033f);
  EXPECT_EQ(camera.smoothed.x, 10.0f);
  EXPECT_EQ(camera.velocity.x, 0.0f);
  // Losing the soldier while zoomed switches zoom off on 1, 2 and 4.
  CCameraSystem& system = CCameraSystem::Get();
  for (CCamera* zoomed : {static_cast<CCamera*>(&system.soldier), static_cast<CCamera*>(&system.shoulder),
                          static_cast<CCamera*>(&system.follow)})
    zoomed->SetFlag(CCamera::kZoomed, true);
  camera.SubStep(0.01f);
  camera.SetSoldier(nullptr, false);
  camera.SubStep(0.01f);
  EXPECT_FALSE(system.soldier.IsZoomed());
  EXPECT_FALSE(system.shoulder.IsZoomed());
  EXPECT_FALSE(system.follow.IsZoomed());
}

TEST_F(CameraControllersTest, AGoneSoldierIsNeverRead) {
  CSoldierCamera& camera = CCameraSystem::Get().soldier;
  auto* soldier = new CGameObject(0x5EED0200u);
  soldier->UpdateWorldMatrix(true);
  camera.SetSoldier(soldier, false);
  EXPECT_EQ(camera.Soldier(), soldier);
  CFollowCamera& follow = CCameraSystem::Get().follow;
  follow.SetTargetAndAngles(soldier, 0.0f, 0.0f);
  soldier->Release();
  EXPECT_EQ(camera.Soldier(), nullptr);
  EXPECT_EQ(follow.Target(), nullptr);
  camera.Update(0.033f);
  follow.Update(0.033f);
}

TEST_F(CameraControllersTest, TheSnapshotShareCarriesTheSoldierAndFollowCameras) {
  CCameraSystem& system = CCameraSystem::Get();
  CSoldierCamera& soldier = system.soldier;
  CFollowCamera& follow = system.follow;
  soldier.yaw = 1.25f;
  soldier.pitch = -0.3f;
  soldier.distance = 2.5f;
  soldier.zoom = 2.0f;
  soldier.SetFlag(CCamera::kZoomed, true);
  soldier.eye_lift = 0.1f;
  soldier.eye_lift_goal = 0.4f;
  soldier.world.m[12] = 7.0f;
  soldier.rig.goal = {1.0f, 2.0f, 3.0f};
  follow.yaw_goal = -2.0f;
  follow.pitch_goal = 0.3f;
  follow.distance_goal = 6.0f;
  follow.smoothed = {4.0f, 5.0f, 6.0f};
  system.slots[0] = CCameraSystem::kFollow;
  CBitBuffer buffer(1024);
  ASSERT_TRUE(system.Serialize(buffer, 4));
  system.ResetControllers();
  system.Init();
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(system.Serialize(buffer, 5));
  EXPECT_EQ(soldier.yaw, 1.25f);
  EXPECT_EQ(soldier.pitch, -0.3f);
  EXPECT_EQ(soldier.distance, 2.5f);
  EXPECT_EQ(soldier.zoom, 2.0f);
  EXPECT_TRUE(soldier.IsZoomed());
  EXPECT_EQ(soldier.eye_lift, 0.4f);  // the lift takes its goal
  EXPECT_EQ(soldier.world.m[12], 7.0f);
  EXPECT_EQ(soldier.rig.Eye().y, 2.0f);   // the rig snaps to its goal
  EXPECT_EQ(soldier.Soldier(), nullptr);  // the soldier is not stored
  EXPECT_EQ(follow.yaw, -2.0f);
  EXPECT_EQ(follow.pitch, 0.3f);
  EXPECT_EQ(follow.distance, 6.0f);
  EXPECT_EQ(follow.smoothed.z, 6.0f);
  EXPECT_EQ(system.ActiveController(), CCameraSystem::kFollow);
}

}  // namespace
