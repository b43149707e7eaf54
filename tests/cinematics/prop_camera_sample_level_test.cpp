// The prop camera on the sample levels, played frame by frame: every
// soldier of the player's side goes down, the kill cam hands the lost battle
// to the prop camera, and its box falls onto the level's ground (the level's
// camera-sized prop, on the outpost and on the range) and lies there on a
// face. Going to the front end with the camera still falling lets go of all
// it held before the engine heap is thrown away, and the next start of the
// level has a prop camera that starts afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "app/level/sample_level_log_test.h"
#include "cinematics/box_rest.h"
#include "cinematics/camera_system.h"
#include "cinematics/prop_camera.h"
#include "core/math/matrix_ops.h"
#include "hud/hud_camera_control.h"
#include "physics/collision_layers.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_shapes.h"

namespace {

class PropCameraSampleLevelTest : public SampleLevelLogTest {
 protected:
  PropCameraSampleLevelTest() : SampleLevelLogTest(LogLevel::Debug) {}

  // Every soldier of the player's side down (the outpost's, or those
  // named); frames until the kill cam has handed the view to the prop camera
  // (false when it never did).
  bool LoseTheBattle(std::initializer_list<const char*> side = {"bravo_1", "bravo_2", "soldier_c", "soldier_d",
                                                                 "soldier_e", "soldier_a", "soldier_b"}) {
    for (const char* soldier : side) Console((std::string("Char.Wound 2 ") + soldier).c_str());
    CPropCamera& prop = CCameraSystem::Get().prop;
    for (int frame = 0; frame < 400 && !prop.IsActive(); ++frame) Frame(33);
    return prop.IsActive();
  }
  // The ground's height under (x, z): a sight ray, which passes through
  // the camera prop, from far above down to far below.
  static float GroundUnder(float x, float z, bool* found) {
    const Vector4 from{x, 50.0f, z, 1.0f}, to{x, -50.0f, z, 1.0f};
    RayHit hit;
    hit.request = 0xFF;
    *found = CPhysicsManager::Get().CastRay(&from, &to, &hit, collision_layer::kSightRay, 0);
    return hit.point.y;
  }
  // The prop camera just started: its body is the level's camera prop (a
  // camera-sized box, not the 1 m box a level without one falls as), and it
  // falls to the ground and lies there on a face, the view at its centre.
  void ExpectTheCameraPropFallsOntoAFace() {
    CPropCamera& prop = CCameraSystem::Get().prop;
    ASSERT_NE(prop.Body(), nullptr);
    EXPECT_EQ(Logged("as the camera prop template"), 1u) << LogText();
    const auto* box = dynamic_cast<const kit::BoxShape*>(prop.Body()->GetShape());
    ASSERT_NE(box, nullptr);
    const kit::Vec3 half = box->GetHalfExtents();
    EXPECT_LT(std::max({half.x, half.y, half.z}), CPropCamera::kBoxHalfExtent);
    EXPECT_NEAR(prop.Body()->Mass(), CPropCamera::kTemplateMass, 1e-2f);
    const float start_height = prop.world.m[13];
    for (int i = 0; i < 150; ++i) Frame(33);
    ASSERT_TRUE(prop.IsActive());
    ASSERT_NE(prop.Body(), nullptr);
    const Matrix44 rest = prop.Body()->GetTransformMatrix();
    bool found = false;
    const float ground = GroundUnder(rest.m[12], rest.m[14], &found);
    ASSERT_TRUE(found) << "no ground under the prop at " << rest.m[12] << ", " << rest.m[14];
    EXPECT_GT(start_height, ground + 1.0f);
    // The box lies on a face: its lowest corner and three more touch the
    // ground, and none lies below it (no part of the box sank in).
    const BoxRest lying = RestOfBox(rest, half.x, half.y, half.z, ground, 0.05f);
    EXPECT_NEAR(lying.lowest, ground, 0.05f);
    EXPECT_EQ(lying.touching, 4) << "centre " << rest.m[13] - ground << " above the ground";
    // The view shown is the prop's, at the box's centre.
    EXPECT_EQ(CCameraSystem::Get().ActiveController(), CCameraSystem::kProp);
    EXPECT_NEAR(CCameraSystem::Get().Shown().world.m[13], rest.m[13], 1e-3f);
  }
};

TEST_F(PropCameraSampleLevelTest, TheFallenCameraPropLiesOnAFaceOnTheOutpostsGround) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 30; ++i) Frame(33);
  ASSERT_TRUE(LoseTheBattle()) << LogText();
  EXPECT_EQ(HUDControlledCore(), nullptr);
  ExpectTheCameraPropFallsOntoAFace();
  ReturnToShell();
  Quit();
}

// The range has the camera prop too: the lost battle there falls as it
// onto the range's ground.
TEST_F(PropCameraSampleLevelTest, TheRangesLostBattleFallsAsItsCameraPropOntoAFace) {
  StartUp();
  EnterGame("range");
  for (int i = 0; i < 30; ++i) Frame(33);
  ASSERT_TRUE(LoseTheBattle({"bravo_1", "bravo_2", "soldier_c", "soldier_d", "soldier_b", "soldier_a"})) << LogText();
  EXPECT_EQ(HUDControlledCore(), nullptr);
  EXPECT_EQ(Logged("as a 1 m box"), 0u) << LogText();
  ExpectTheCameraPropFallsOntoAFace();
  ReturnToShell();
  Quit();
}

TEST_F(PropCameraSampleLevelTest, TheFrontEndWithThePropCameraLiveLeavesNothingInTheResetHeap) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 30; ++i) Frame(33);
  ASSERT_TRUE(LoseTheBattle()) << LogText();
  CPropCamera& prop = CCameraSystem::Get().prop;
  // A few frames of the fall: the lens has its cracks and its material.
  for (int i = 0; i < 10; ++i) Frame(33);
  ASSERT_TRUE(prop.IsActive());
  EXPECT_FALSE(prop.growing_cracks.empty() && prop.finished_cracks.empty());
  EXPECT_TRUE(LensMaterialHeld());
  EXPECT_EQ(Logged("prop camera: lens material made"), 1u) << LogText();

  ReturnToShell();
  EXPECT_EQ(Logged("engine heap reset while the prop camera"), 0u) << LogText();
  EXPECT_FALSE(prop.IsActive());
  EXPECT_EQ(prop.Body(), nullptr);
  EXPECT_FALSE(prop.HasListener());
  EXPECT_FALSE(LensMaterialHeld());
  EXPECT_TRUE(prop.growing_cracks.empty());
  EXPECT_TRUE(prop.finished_cracks.empty());
  EXPECT_EQ(prop.LensFlags(), 0);
  EXPECT_EQ(LensDrops().count, 0);
  for (int i = 0; i < 5; ++i) Frame(33);

  // The level again: the prop camera takes the lost battle afresh, with a
  // body in the new physics world and a lens material made in the new heap.
  EnterGame("outpost");
  for (int i = 0; i < 30; ++i) Frame(33);
  ASSERT_TRUE(LoseTheBattle()) << LogText();
  for (int i = 0; i < 10; ++i) Frame(33);
  ASSERT_NE(prop.Body(), nullptr);
  EXPECT_TRUE(prop.Body()->IsInWorld());
  EXPECT_TRUE(LensMaterialHeld());
  EXPECT_EQ(Logged("prop camera: lens material made"), 2u) << LogText();
  ReturnToShell();
  EXPECT_EQ(Logged("engine heap reset while the prop camera"), 0u) << LogText();
  Quit();
}

}  // namespace
