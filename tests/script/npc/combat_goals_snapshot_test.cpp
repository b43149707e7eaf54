// A whole-world snapshot of "outpost" taken while its group soldiers are in
// the middle of their goals (the garrison on its patrol beat, the gate's
// Axis group just given its hold order with the random advance, one of the
// garrison following a leader as a posse) reads into a fresh load of the
// level and runs on, frame for frame, with the same script and AI checksums
// as the run that was not saved: the goals' kept actions and the orders
// travel with the snapshot and the rebuilt trees decide as the saved ones.
// A snapshot of "range" taken while the path drill's rifleman walks from
// one point of his path to the next runs on in step the same way, and he
// goes on to his path's last point after the load.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ai/ai_manager.h"
#include "core/debug/console.h"
#include "script/manual_trigger.h"
#include "script/npc/member_soldier.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "script/trigger_snapshot_test.h"

namespace {

std::string RangeHex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

class CombatGoalsSnapshotTest : public TriggerSnapshotTest {
 protected:
  CombatGoalsSnapshotTest() : TriggerSnapshotTest(LogLevel::Debug) {}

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
  ExpectSameSyncRun(resumed, unsaved);
  // The loaded follower decided again with the tree built from his order.
  ASSERT_NE(loaded->GoalRoot(), nullptr);
  EXPECT_NE(loaded->GoalRoot()->SelectedLeaf(), nullptr);
  Quit();
}

// The path drill of "range" (the squad's fire off, two of Alpha behind the
// hut's window, two behind the back wall; the rifleman in the south yard
// given his order), saved once his second step along the path has begun.
TEST_F(CombatGoalsSnapshotTest, ASnapshotMidPathAdvanceRunsOnLikeTheUnsavedRun) {
  const std::string step = "member soldier " + RangeHex(CrcString(0, "range_advancer")) +
                           " decides: CMemberGoalSequentialAdvance to ";
  StartUp();
  EnterGame("range");
  for (int i = 0; i < 40; ++i) Frame(33);
  ASSERT_TRUE(CConsole::Get().Execute("AI.SelfPreservation Alpha off"));
  ASSERT_TRUE(CConsole::Get().Execute("AI.SelfPreservation Bravo off"));
  for (int i = 0; i < 20; ++i) Frame(33);
  for (const char* walk : {"AI.Path Alpha 1 9 0 12.6", "AI.Path Alpha 2 9.8 0 12.6",
                           "AI.Path Alpha 3 -10 0 16", "AI.Path Alpha 4 -12 0 16"})
    ASSERT_TRUE(CConsole::Get().Execute(walk));
  for (int i = 0; i < 640; ++i) Frame(33);
  CManualTrigger::SetByName(CrcString(0, "range_advance_go"), true, 0);
  Frame(33);
  CManualTrigger::SetByName(CrcString(0, "range_advance_orders"), true, 0);
  // He joins the path and starts toward its second point (the bound only
  // keeps a broken run from going on for ever).
  int frames = 0;
  while (Logged(step + "(-0.80, 0.00, -0.60)") == 0 && frames < 600) {
    Frame(33);
    ++frames;
  }
  ASSERT_EQ(Logged(step + "(1.20, 0.00, -0.60)"), 1u) << LogText();
  ASSERT_EQ(Logged(step + "(-0.80, 0.00, -0.60)"), 1u) << LogText();
  for (int i = 0; i < 10; ++i) Frame(33);
  ASSERT_EQ(Logged(step + "(-2.80, 0.00, -0.60)"), 0u) << "saved before his last step";
  const uint32_t script_sum = CScriptManager::Get().ComputeSyncChecksum();
  const uint32_t ai_sum = CAIManager::Get().ComputeChecksum();
  std::vector<uint8_t> bytes = SaveSnapshot();
  ASSERT_FALSE(bytes.empty());
  const auto unsaved = RunSync(150);
  const std::set<std::pair<uint32_t, uint32_t>> distinct(unsaved.begin(), unsaved.end());
  EXPECT_GT(distinct.size(), 10u);
  ASSERT_EQ(Logged(step + "(-2.80, 0.00, -0.60)"), 1u) << "the unsaved run takes his last step";

  ReturnToShell();
  EnterGame("range");
  ASSERT_EQ(MemberOf("range_advancer"), nullptr) << "a fresh range has no path drill";
  CBitBuffer reading(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(LoadWorldSnapshot(reading, CClassTable::Get())) << LogText();
  EXPECT_EQ(CScriptManager::Get().ComputeSyncChecksum(), script_sum);
  EXPECT_EQ(CAIManager::Get().ComputeChecksum(), ai_sum);
  // He came into play after the level's start, so the fresh level had no
  // script of his to hand its name over: his loaded script bears his name,
  // and the name answers with it.
  CMemberSoldier* loaded = MemberOf("range_advancer");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->NameHash(), CrcString(0, "range_advancer"));
  EXPECT_EQ(FindNamedIndex(CrcString(0, "range_advancer")), loaded->ScriptId());
  const size_t last_steps = Logged(step + "(-2.80, 0.00, -0.60)");
  const auto resumed = RunSync(150);
  ExpectSameSyncRun(resumed, unsaved);
  // After the load he went on from where he was to his last point.
  EXPECT_EQ(Logged(step + "(-2.80, 0.00, -0.60)"), last_steps + 1);
  Quit();
}

}  // namespace
