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
