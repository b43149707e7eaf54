// A whole-world snapshot of "outpost" taken while its group soldiers are in
// the middle of their goals (the garrison on its patrol beat, the gate's
// Axis group just given its hold order with the random advance, one of the
// garrison following a leader as a posse) reads into a fresh load of the
// level and runs on, frame for frame, with the same script and AI checksums
// as the run that was not saved: the goals' kept actions and the orders
// travel with the snapshot and the rebuilt trees decide as the saved ones.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "ai/ai_manager.h"
#include "script/manual_trigger.h"
#include "script/npc/member_soldier.h"
#include "script/script_manager.h"
#include "script/trigger_snapshot_test.h"

namespace {

class CombatGoalsSnapshotTest : public TriggerSnapshotTest {
 protected:
  static CMemberSoldier* MemberOf(const char* name) {
    const CCore* core = Core(name);
    return core != nullptr ? dynamic_cast<CMemberSoldier*>(core->GetGroupMemberScript()) : nullptr;
  }
};

TEST_F(CombatGoalsSnapshotTest, ASnapshotMidGoalRunsOnLikeTheUnsavedRun) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 150; ++i) Frame(33);
  CMemberSoldier* follower = MemberOf("garrison_2");
  ASSERT_NE(follower, nullptr);
  ASSERT_NE(follower->GoalRoot(), nullptr) << "the garrison decides on its patrol";
  CManualTrigger::SetByName(CrcString(0, "gate_alarm"), true, 0);
  follower->FollowUnit(const_cast<CCore*>(Core("enemy_1")), 0, 0);
  ASSERT_TRUE(follower->IsPosse());
  for (int i = 0; i < 45; ++i) Frame(33);
  const uint32_t script_sum = CScriptManager::Get().ComputeSyncChecksum();
  const uint32_t ai_sum = CAIManager::Get().ComputeChecksum();
  const std::vector<uint8_t> bytes = SaveSnapshot();
  ASSERT_FALSE(bytes.empty());
  const auto unsaved = RunSync(120);
  // The world goes on: the values change from frame to frame.
  const std::set<std::pair<uint32_t, uint32_t>> distinct(unsaved.begin(), unsaved.end());
  EXPECT_GT(distinct.size(), 10u);

  ASSERT_TRUE(LoadIntoFreshOutpost(bytes)) << LogText();
  EXPECT_EQ(CScriptManager::Get().ComputeSyncChecksum(), script_sum);
  EXPECT_EQ(CAIManager::Get().ComputeChecksum(), ai_sum);
  CMemberSoldier* loaded = MemberOf("garrison_2");
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->IsPosse()) << "the posse order travels as the unit's order";
  const auto resumed = RunSync(120);
  ASSERT_EQ(resumed.size(), unsaved.size());
  for (size_t i = 0; i < unsaved.size(); ++i) {
    EXPECT_EQ(resumed[i].first, unsaved[i].first) << "script, frame " << i;
    EXPECT_EQ(resumed[i].second, unsaved[i].second) << "AI, frame " << i;
    if (resumed[i] != unsaved[i]) break;
  }
  // The loaded follower decided again with the tree built from his order.
  ASSERT_NE(loaded->GoalRoot(), nullptr);
  EXPECT_NE(loaded->GoalRoot()->SelectedLeaf(), nullptr);
  Quit();
}

}  // namespace
