// The cameras in the program's own path: start-up, the front end, the
// sample level "outpost" through the real package request. The soldier
// camera takes the first player soldier at the level start, the view reaches
// the renderer's main camera and the sound listener every frame, the follow
// camera pulls in before the bunker's wall, and leaving the level leaves no
// stale object behind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/ai_soldier.h"
#include "app/level/sample_level_log_test.h"
#include "audio/sound_listener.h"
#include "characters/human.h"
#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "hud/hud_camera_control.h"
#include "hud/hud_controller.h"
#include "hud/hud_services.h"
#include "hud/hud_settings.h"
#include "hud/hud_team_records.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "world/core.h"

namespace {

class CameraSampleLevelTest : public SampleLevelLogTest {
 protected:
  void SetUp() override {
    SampleLevelLogTest::SetUp();
    ResetHUDSettings();
  }
};

TEST_F(CameraSampleLevelTest, TheSoldierCameraFollowsTheFirstPlayerSoldierAndTheViewIsPublished) {
  StartUp();
  EnterGame("outpost");
  CCameraSystem& system = CCameraSystem::Get();
  // The level start: slot 0 holds the soldier camera, the node's projection.
  EXPECT_EQ(system.slots[0], CCameraSystem::kSoldier);
  EXPECT_EQ(system.ActiveController(), CCameraSystem::kSoldier);
  VornCamera* node = GetRenderer()->MainCamera();
  ASSERT_NE(node, nullptr);
  EXPECT_FLOAT_EQ(node->field_of_view, 1.3962634f);
  EXPECT_FLOAT_EQ(node->near_plane, 0.1f);
  // The leader of the player's first fire team is the HUD's controlled unit
  // and the camera's.
  CCore* core = HUDControlledCore();
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(core->GetNameHash(), CrcStringConst("soldier_d"));
  CHuman* soldier = core->GetHuman();
  ASSERT_NE(soldier, nullptr);
  EXPECT_EQ(system.soldier.Soldier(), soldier);
  EXPECT_EQ(CHUDController::Get().ControlledUnit(), core);
  EXPECT_TRUE(Logged("camera: the soldier camera follows Sam"));
  EXPECT_TRUE(Logged("ui.ini: 265 keys found, 0 defaults kept"));
  EXPECT_EQ(HUDSettings.CameraZoom, 4.0f);
  EXPECT_EQ(HUDSettings.ZoomRotSpeed, 0.5f);

  const uint32_t sets = CurrentSoundListener().sets;
  for (int frame = 0; frame < 30; ++frame) Frame(33);
  EXPECT_GE(CurrentSoundListener().sets, sets + 30);
  // The eye stands behind and above the soldier, looking at it.
  const Vector3 eye = system.soldier.Eye();
  const Vector3 at = soldier->WorldPosition();
  const float flat = FlatLength(eye - at);
  EXPECT_GT(flat, 1.0f);
  EXPECT_LT(flat, 3.5f);
  EXPECT_GT(eye.y, at.y + 0.5f);
  EXPECT_GT(Dot3(MatrixRow(system.soldier.world, 0), at - eye), 0.0f);
  // The published view (the soldier camera's, with the shake's small
  // offset) is the renderer's camera node and the listener.
  const Matrix44& view = system.current_view;
  EXPECT_NEAR(view.m[12], eye.x, 0.1f);
  EXPECT_NEAR(view.m[14], eye.z, 0.1f);
  EXPECT_EQ(node->eye.x, view.m[12]);
  EXPECT_EQ(node->eye.y, view.m[13]);
  EXPECT_EQ(node->eye.z, view.m[14]);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(CurrentSoundListener().matrix.m[i], view.m[i]) << i;
  EXPECT_EQ(CurrentSoundListener().velocity.x, 0.0f);
  EXPECT_TRUE(CConsole::Get().Execute("camera"));
  EXPECT_TRUE(Logged("camera: slot 0, controller 1 (soldier)"));

  // The follow camera on the object inside the farmhouse pulls in before
  // the farmhouse's west wall. The view flies there from the soldier
  // camera's; held by the farmhouse's walls, the flight hands over to the
  // blend and has ended within three seconds.
  ASSERT_TRUE(CConsole::Get().Execute("Camera.Follow CameraTarget"));
  ASSERT_TRUE(Logged("camera: following CameraTarget")) << "the outpost has no CameraTarget";
  EXPECT_EQ(system.slots[0], CCameraSystem::kFollow);
  EXPECT_TRUE(system.fly_to.IsRunning());
  EXPECT_EQ(system.ActiveController(), CCameraSystem::kFlyTo);
  EXPECT_EQ(system.fly_to.destination, &system.follow);
  for (int frame = 0; frame < 90; ++frame) Frame(33);
  EXPECT_FALSE(system.fly_to.IsRunning());
  EXPECT_EQ(system.ActiveController(), CCameraSystem::kFollow);
  EXPECT_LT(system.follow.distance, 3.0f);
  EXPECT_GE(system.follow.distance, 0.5f);
  // The eye stays inside the farmhouse (its west wall's inner face is
  // x -7.8).
  EXPECT_GT(system.follow.Eye().x, -7.8f);
  EXPECT_NEAR(node->eye.x, system.follow.Eye().x, 0.1f);

  // With the game paused and the second fixed camera shown, the published
  // view stays the one of the frame before last.
  system.script_fixed.world.m[12] = 40.0f;
  system.SetSlot(CCameraSystem::kScriptFixed, 4);
  system.ApplyToRenderer();
  system.script_fixed.world.m[12] = 41.0f;
  system.ApplyToRenderer();
  CClock::GetGameClock().SetPaused(true);
  system.script_fixed.world.m[12] = 42.0f;
  for (int i = 0; i < 3; ++i) {
    system.ApplyToRenderer();
    EXPECT_FLOAT_EQ(node->eye.x, 40.0f) << i;
  }
  CClock::GetGameClock().SetPaused(false);
  system.ApplyToRenderer();
  EXPECT_FLOAT_EQ(node->eye.x, 42.0f);
  system.slots[4] = 0;
  system.SelectActiveCamera();

  // Leaving: every controller cleared, the default view; a second start of
  // the level shows the soldier camera again.
  ReturnToShell();
  EXPECT_EQ(system.slots[0], 0);
  EXPECT_EQ(system.soldier.Soldier(), nullptr);
  EXPECT_EQ(system.follow.Target(), nullptr);
  EnterGame("outpost");
  EXPECT_EQ(system.slots[0], CCameraSystem::kSoldier);
  ASSERT_NE(HUDControlledCore(), nullptr);
  EXPECT_EQ(system.soldier.Soldier(), HUDControlledCore()->GetHuman());
  Frame(33);
  ReturnToShell();
  Quit();
}

// The commanded soldier going down: the bone camera rides his right grab
// bone from slot 1, his team's record takes the view's map heading, and the
// level's end lets the bone go.
TEST_F(CameraSampleLevelTest, TheBoneViewRidesTheCommandedSoldiersGrabBone) {
  StartUp();
  EnterGame("outpost");
  CCameraSystem& system = CCameraSystem::Get();
  CCore* core = HUDCommandedCore();
  ASSERT_NE(core, nullptr);
  CHuman* soldier = core->GetHuman();
  ASSERT_NE(soldier, nullptr);
  Frame(33);
  // The sample soldier's skeleton has no grab bone: his team's record takes
  // the heading, the view stays.
  ASSERT_EQ(soldier->FindInSubtree(CrcStringConst("Right_Grab_Bone")), nullptr);
  CHUDTeamRecord* record = nullptr;
  if (CAIActor* actor = core->GetAISoldier())
    if (auto* ai_soldier = dynamic_cast<CAISoldier*>(actor->AsSoldier()))
      record = HUDTeamRecordOf(ai_soldier->GetTeam());
  ASSERT_NE(record, nullptr);
  record->heading = -1.0f;
  system.AttachBoneCamera(soldier);
  EXPECT_EQ(system.slots[1], 0);
  EXPECT_GE(record->heading, 0.0f);
  EXPECT_LE(record->heading, 6.283f);
  const VornCamera* node = GetRenderer()->MainCamera();
  const Vector3 axes[2] = {CGPSMap::Get().axes[0], CGPSMap::Get().axes[1]};
  EXPECT_EQ(record->heading, CCameraSystem::BoneViewHeading(axes, MatrixRow(node->world, 0)));
  // A grab bone on his right wrist, as a full skeleton has one.
  VornObject* wrist = soldier->FindInSubtree(CrcStringConst("sld1_ct_rt_wrist_eff"));
  ASSERT_NE(wrist, nullptr);
  VornObject* grab = VornNew<VornObject>(CrcStringConst("Right_Grab_Bone"));
  grab->AttachTo(wrist);
  grab->Release();
  Frame(33);
  const VornObject* bone = soldier->FindInSubtree(CrcStringConst("Right_Grab_Bone"));
  ASSERT_EQ(bone, grab);
  // Not while the HUD holds the camera.
  CHUDController::Get().flag_word |= 0x1000u;
  system.AttachBoneCamera(soldier);
  EXPECT_EQ(system.slots[1], 0);
  CHUDController::Get().flag_word &= ~0x1000u;
  system.AttachBoneCamera(nullptr);
  EXPECT_EQ(system.slots[1], 0);
  system.AttachBoneCamera(soldier);
  EXPECT_EQ(system.slots[1], CCameraSystem::kBone);
  EXPECT_EQ(system.ActiveController(), CCameraSystem::kBone);
  EXPECT_EQ(system.bone.source, &bone->world);
  EXPECT_EQ(system.bone.zoom, 2.0f);
  EXPECT_TRUE(Logged("camera: the bone view of"));
  Frame(33);
  // The view is the bone's frame turned to look along minus its third row.
  EXPECT_NEAR(node->eye.x, bone->world.m[12], 0.1f);
  EXPECT_NEAR(node->eye.z, bone->world.m[14], 0.1f);
  ReturnToShell();
  EXPECT_EQ(system.bone.source, nullptr);
  EXPECT_EQ(system.slots[1], 0);
  Quit();
}

// A unit that leaves the world takes the cameras' hold on its character
// with it: the follow camera drops it and the soldier camera no longer
// frames it, though the hidden character lives on with the level.
TEST_F(CameraSampleLevelTest, ADespawnedSoldierIsNoLongerFollowedOrFramed) {
  StartUp();
  EnterGame("outpost");
  CCameraSystem& system = CCameraSystem::Get();
  CCore* core = HUDControlledCore();
  ASSERT_NE(core, nullptr);
  CHuman* soldier = core->GetHuman();
  ASSERT_NE(soldier, nullptr);
  ASSERT_EQ(system.soldier.Soldier(), soldier);
  system.SetTarget(soldier);
  ASSERT_EQ(system.follow.Target(), soldier);
  Frame(33);
  ASSERT_TRUE(CConsole::Get().Execute("Spawn.Despawn soldier_d"));
  ASSERT_TRUE(Logged("Spawn.Despawn: soldier_d leaves at the next frame"));
  for (int frame = 0; frame < 3; ++frame) Frame(33);
  ASSERT_TRUE(Logged("its unit is out of the world"));
  EXPECT_EQ(system.follow.Target(), nullptr);
  EXPECT_NE(system.soldier.Soldier(), soldier);
  // The view is still published every frame.
  const uint32_t sets = CurrentSoundListener().sets;
  Frame(33);
  EXPECT_GT(CurrentSoundListener().sets, sets);
  ReturnToShell();
  Quit();
}

}  // namespace
