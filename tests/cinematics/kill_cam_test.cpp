#include "cinematics/kill_cam.h"

#include <gtest/gtest.h>

namespace {

TEST(KillCamTest, BusyWhileKillsWaitAndShowingOnlyWithAShot) {
  CKillCam cam;
  EXPECT_FALSE(cam.IsBusy());
  EXPECT_FALSE(cam.IsShowing());
  cam.pending.PushBack(CKillCamEntry{1, 2});
  EXPECT_TRUE(cam.IsBusy());
  EXPECT_FALSE(cam.IsShowing());
  cam.active.PushBack(CKillCamEntry{3, 4});
  EXPECT_TRUE(cam.IsBusy());
  EXPECT_TRUE(cam.IsShowing());
  cam.pending.Clear();
  EXPECT_TRUE(cam.IsBusy());
  cam.active.Clear();
  EXPECT_FALSE(cam.IsBusy());
}

}  // namespace

#include <memory>

#include "cinematics/camera_system.h"
#include "cinematics/cinematic_manager.h"
#include "core/time/clock.h"
#include "hud/hud_controller.h"
#include "net/net_session.h"
#include "world/core.h"

namespace {

class KillCamShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    M().UnloadCinematics();
    M().Reset();
    victim_ = std::make_unique<CCore>(1, nullptr);
    other_ = std::make_unique<CCore>(2, nullptr);
    killer_ = std::make_unique<CCore>(3, nullptr);
    kept_rate_ = Clock().GetRate();
    kept_scale_ = Clock().GetScale();
    Clock().SetRate(500);
    Clock().SetScale(0.5f);
    kept_slot_ = CCameraSystem::Get().slots[3];
  }
  void TearDown() override {
    CNetSession::Get().mode = CNetSession::kModeIdle;
    Clock().SetRate(kept_rate_);
    Clock().SetScale(kept_scale_);
    CCameraSystem::Get().slots[3] = kept_slot_;
    CCameraSystem::Get().SelectActiveCamera();
    HideHUDForCinematic(false);
    M().UnloadCinematics();
    M().Reset();
  }
  static CCinematicManager& M() { return CCinematicManager::Get(); }
  static CKillCam& Cam() { return M().kill_cam; }
  static CClock& Clock() { return CClock::GetGameClock(); }
  // A frame of `real` seconds: the kill cam gets the scaled game step.
  static void Step(float real) { M().UpdateCurrent(real * Clock().GetScale()); }
  std::unique_ptr<CCore> victim_, other_, killer_;
  uint32_t kept_rate_ = 1000;
  float kept_scale_ = 1.0f;
  int32_t kept_slot_ = 0;
};

TEST_F(KillCamShowTest, AKillIsShownOnceInSlowMotionAndTheClockGetsItsOwnScaleBack) {
  Cam().AddKill(victim_.get(), killer_.get());
  Cam().AddKill(victim_.get(), killer_.get());
  EXPECT_EQ(Cam().pending.Count(), 1);
  Step(0.05f);
  EXPECT_FALSE(Cam().IsShowing());  // the start delay runs
  Step(0.06f);
  Step(0.01f);
  ASSERT_TRUE(Cam().IsShowing());
  EXPECT_EQ(Clock().GetRate(), 100u);
  EXPECT_FLOAT_EQ(Clock().GetScale(), 0.1f);
  EXPECT_FLOAT_EQ(Cam().saved_time_scale, 0.5f);
  EXPECT_EQ(M().cinematic_running, 1);
  EXPECT_EQ(M().letterbox_rate, 1.0f);
  // A second kill of a victim that moves no faster (no ragdoll: both 0)
  // replaces it and the show starts over.
  Step(1.0f);
  EXPECT_LT(Cam().show_timer, 3.0f);
  Cam().AddKill(other_.get(), nullptr);
  Step(0.2f);
  Step(0.01f);
  ASSERT_NE(Cam().current, nullptr);
  EXPECT_EQ(Cam().current->victim, CSerializable::GetId(other_.get()));
  EXPECT_FLOAT_EQ(Clock().GetScale(), 0.1f);
  EXPECT_FLOAT_EQ(Cam().saved_time_scale, 0.5f);
  // Without a killer: no turn; the zoom at 0 and the end at the next step.
  for (int i = 0; i < 40 && Cam().show_timer > 0.0f; ++i) Step(0.1f);
  EXPECT_FLOAT_EQ(CCameraSystem::Get().soldier.zoom_goal, 4.0f);
  EXPECT_TRUE(Cam().IsShowing());
  Step(0.1f);
  EXPECT_FALSE(Cam().IsShowing());
  EXPECT_EQ(Clock().GetRate(), 500u);
  EXPECT_FLOAT_EQ(Clock().GetScale(), 0.5f);
  EXPECT_EQ(M().cinematic_running, 0);
  // No unit left to show: the prop camera takes slot 3 at the kill cam's
  // last view, and its lens starts cracking.
  CCameraSystem& cameras = CCameraSystem::Get();
  EXPECT_EQ(cameras.GetSlotController(3), 12);
  EXPECT_EQ(cameras.ActiveController(), CCameraSystem::kProp);
  ASSERT_TRUE(cameras.prop.IsActive());
  EXPECT_NE(cameras.prop.LensFlags() & CPropCamera::kCracksGrowing, 0);
  for (int frame = 0; frame < 5; ++frame) cameras.prop.Update(1.0f / 30.0f);
  EXPECT_GE(cameras.prop.growing_cracks.size() + cameras.prop.finished_cracks.size(), 5u);
  cameras.prop.Clear();
}

TEST_F(KillCamShowTest, MultiplayerGameTypesTakeNoKills) {
  for (uint32_t mode : {CNetSession::kModeHosting, CNetSession::kModeJoining, CNetSession::kModeInSession}) {
    CNetSession::Get().mode = mode;
    Cam().AddKill(victim_.get(), killer_.get());
    Step(0.5f);
    EXPECT_FALSE(Cam().IsBusy()) << mode;
  }
}

TEST_F(KillCamShowTest, DisablingOrAnExclusiveStartEndsTheShow) {
  Cam().AddKill(victim_.get(), killer_.get());
  Step(0.2f);
  Step(0.01f);
  ASSERT_TRUE(Cam().IsShowing());
  Cam().SetDisabled(true);
  Step(0.01f);
  EXPECT_FALSE(Cam().IsShowing());
  EXPECT_FLOAT_EQ(Clock().GetScale(), 0.5f);
  Cam().SetDisabled(false);
  Cam().AddKill(victim_.get(), killer_.get());
  Step(0.2f);
  Step(0.01f);
  ASSERT_TRUE(Cam().IsShowing());
  // An exclusive cinematic kills the kill cam first: the clock is back
  // before its letterbox opens.
  Cam().Kill();
  EXPECT_FLOAT_EQ(Clock().GetScale(), 0.5f);
  EXPECT_FALSE(Cam().IsBusy());
}

}  // namespace
