// The cursor information: which objective the cursor shows (the nearest
// active primary one within reach on the ground), and the info frame it
// opens and closes as the pick changes.
#include "hud/cursor_info.h"

#include <gtest/gtest.h>

#include "hud/hud_text_frame.h"
#include "world/objectives.h"

namespace {

class CursorInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    near_.name = 0x1001;
    near_.position = Vector3{3.0f, 50.0f, 0.0f};  // heights are ignored
    far_.name = 0x1002;
    far_.position = Vector3{0.0f, 0.0f, 3.5f};
    secondary_.name = 0x1003;
    secondary_.position = Vector3{0.5f, 0.0f, 0.0f};
    secondary_.secondary = 1;
    inactive_.name = 0x1004;
    inactive_.position = Vector3{0.0f, 0.0f, 0.5f};
    for (CGenericObjective* o : {&near_, &far_, &secondary_, &inactive_}) {
      o->active = o != &inactive_ ? 1 : 0;
      CObjectiveManager::Get().Add(o);
    }
  }
  void TearDown() override {
    for (CGenericObjective* o : {&near_, &far_, &secondary_, &inactive_}) CObjectiveManager::Get().Remove(o);
    CCursorInfo::Get().ShowObjective(nullptr);
  }
  CGenericObjective near_, far_, secondary_, inactive_;
};

TEST_F(CursorInfoTest, TheNearestActivePrimaryObjectiveWithinReachIsShown) {
  struct Case {
    Vector3 cursor;
    float reach;
    uint32_t expected;  // 0: none
  };
  const Case cases[] = {
      // The secondary and the inactive objective are nearer, but never shown.
      {{0.0f, 0.0f, 0.0f}, 4.0f, 0x1001},
      {{0.0f, 0.0f, 1.0f}, 4.0f, 0x1002},
      {{0.0f, 0.0f, 0.0f}, 3.0f, 0},  // 3.0 away is not within 3.0
      {{0.0f, 0.0f, 0.0f}, 3.01f, 0x1001},
      {{40.0f, 0.0f, 40.0f}, 4.0f, 0},
  };
  for (const Case& c : cases) {
    const CObjective* found = FindObjectiveNearPoint(c.cursor, nullptr, c.reach);
    EXPECT_EQ(found != nullptr ? found->GetName() : 0u, c.expected) << c.cursor.x << " " << c.cursor.z;
  }
}

TEST_F(CursorInfoTest, APickOpensTheInfoFrameAndLosingItClosesIt) {
  CHUDTextFrame& frame = CHUDTextFrame::Get();
  frame.Init();
  CCursorInfo& info = CCursorInfo::Get();
  info.ShowObjective(&near_);
  EXPECT_EQ(info.ShownObjectiveName(), 0x1001u);
  EXPECT_EQ(info.ShownObjective(), &near_);
  EXPECT_EQ(frame.info_state, CHUDTextFrame::kOpening);
  frame.Update(1.0f);
  EXPECT_EQ(frame.info_state, CHUDTextFrame::kOpen);
  // The same pick again changes nothing.
  info.ShowObjective(&near_);
  EXPECT_EQ(frame.info_state, CHUDTextFrame::kOpen);
  info.ShowObjective(nullptr);
  EXPECT_EQ(frame.info_state, CHUDTextFrame::kClosing);
  EXPECT_EQ(info.ShownObjective(), nullptr);
  // An objective that leaves the list is no longer shown, by name.
  info.ShowObjective(&far_);
  CObjectiveManager::Get().Remove(&far_);
  EXPECT_EQ(info.ShownObjective(), nullptr);
  CObjectiveManager::Get().Add(&far_);
}

}  // namespace
