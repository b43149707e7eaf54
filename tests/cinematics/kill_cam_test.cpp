#include "cinematics/kill_cam.h"

#include <gtest/gtest.h>

namespace {

TEST(KillCamTest, BusyWhileKillsWaitAndShowingOnlyWithAShot) {
  CKillCam cam;
  EXPECT_FALSE(cam.IsActive());
  EXPECT_FALSE(cam.IsShowing());
  cam.waiting.PushBack(CKillCamEntry{1, 2});
  EXPECT_TRUE(cam.IsActive());
  EXPECT_FALSE(cam.IsShowing());
  cam.shown.PushBack(CKillCamEntry{3, 4});
  EXPECT_TRUE(cam.IsActive());
  EXPECT_TRUE(cam.IsShowing());
  cam.waiting.Clear();
  EXPECT_TRUE(cam.IsActive());
  cam.shown.Clear();
  EXPECT_FALSE(cam.IsActive());
}

}  // namespace
