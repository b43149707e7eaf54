// The goal trees on the sample level "outpost": a save taken while the
// garrison walks its beat loads into the level started afresh and goes on
// frame for frame as the level that was not stopped (the same script
// checksums and synchronisation values: the reaction triggers and pending
// decisions come back, and each soldier builds his tree again at his next
// decision); and a level left with trees built and decisions pending
// leaves none of them behind.
#include <gtest/gtest.h>

#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "app/level/sample_level_log_test.h"
#include "app/recording.h"
#include "app/world_snapshot.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "foundation/class_table.h"
#include "script/manual_trigger.h"
#include "script/npc/member_soldier.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class GoalTreeSnapshotTest : public SampleLevelLogTest {
 protected:
  GoalTreeSnapshotTest() : SampleLevelLogTest(LogLevel::Info) {}
  static CMemberSoldier* MemberOf(uint32_t name) {
    const CCore* core = CSpawnManager::Get().FindCore(name);
    return core != nullptr ? dynamic_cast<CMemberSoldier*>(core->GetGroupMemberScript()) : nullptr;
  }
};

TEST_F(GoalTreeSnapshotTest, ASaveTakenWhileTheGarrisonPatrolsGoesOnFrameForFrame) {
  StartUp();
  EnterGame("outpost");
  // Eight seconds into the beat: one soldier walks, the other waits for
  // the corner ahead of him, each with decisions pending on his triggers.
  for (int i = 0; i < 240; ++i) Frame();
  CMemberSoldier* garrison = MemberOf(CrcStringConst("garrison_1"));
  ASSERT_NE(garrison, nullptr);
  ASSERT_NE(garrison->GoalRoot(), nullptr);
  ASSERT_TRUE(garrison->TriggersReady());


  std::vector<uint8_t> bytes(512 * 1024);
  CBitBuffer snapshot(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(SaveWorldSnapshot(snapshot, CClassTable::Get()));
  struct Step {
    uint32_t sync;
    uint32_t scripts;
    bool operator==(const Step&) const = default;
  };
  const auto run = [&] {
    std::vector<Step> steps;
    for (int i = 0; i < 300; ++i) {
      Frame();
      steps.push_back({ComputeRecordingSyncValue(), CScriptManager::Get().ComputeSyncChecksum()});
    }
    return steps;
  };
  const std::vector<Step> unsaved = run();
  ReturnToShell();

  EnterGame("outpost");
  ASSERT_TRUE(snapshot.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot, CClassTable::Get())) << LogText();
  garrison = MemberOf(CrcStringConst("garrison_1"));
  ASSERT_NE(garrison, nullptr);
  EXPECT_TRUE(garrison->TriggersReady());
  const std::vector<Step> loaded = run();
  ASSERT_EQ(loaded.size(), unsaved.size());
  for (size_t i = 0; i < loaded.size(); ++i) {
    EXPECT_EQ(loaded[i].scripts, unsaved[i].scripts) << "frame " << i;
    ASSERT_EQ(loaded[i].sync, unsaved[i].sync) << "frame " << i;
  }
  // The loaded member built his tree again at his first decision.
  EXPECT_NE(garrison->GoalRoot(), nullptr);
  ReturnToShell();
  Quit();
}

TEST_F(GoalTreeSnapshotTest, ALevelLeftWithTreesAndPendingDecisionsLeavesNothingBehind) {
  StartUp();
  for (int level = 0; level < 2; ++level) {
    SCOPED_TRACE(level);
    EnterGame("outpost");
    ASSERT_TRUE(CManualTrigger::SetByName(CrcStringConst("gate_alarm"), true, 0));
    for (int i = 0; i < 120; ++i) Frame();
    CMemberSoldier* garrison = MemberOf(CrcStringConst("garrison_1"));
    ASSERT_NE(garrison, nullptr);
    EXPECT_NE(garrison->GoalRoot(), nullptr);
    EXPECT_GT(CScriptManager::Get().PendingCallbackCount(), 0u);
    ReturnToShell();
    EXPECT_EQ(CScriptManager::Get().PendingCallbackCount(), 0u);
    EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  }
  Quit();
}

}  // namespace
