// A whole-world snapshot taken while the sampling triggers are between their
// tests (a flanked trigger and a line-of-sight trigger counting down, a
// damage threshold held) reads into a fresh load of "outpost" and runs on
// with the same script checksum, frame for frame, as the unsaved run: the
// countdowns travel with the snapshot.
#include <gtest/gtest.h>

#include <vector>

#include "script/down_triggers.h"
#include "script/npc/default_script.h"
#include "script/proximity_triggers.h"
#include "script/script_manager.h"
#include "script/sight_triggers.h"
#include "script/trigger_snapshot_test.h"

namespace {

class CombatTriggersSnapshotTest : public TriggerSnapshotTest {
 protected:
  // The level script waits on each trigger, so the manager evaluates them
  // every step and the snapshot carries them.
  static void WaitOnSamplers() {
    CDefaultScript* script = CDefaultScript::Find();
    ASSERT_NE(script, nullptr);
    const CTrigger triggers[] = {
        CFlankedTrigger::Create(Core("garrison_1")),
        CLDRTrigger::Create(Core("soldier_a"), Core("soldier_b")),
        CLDRTrigger::CreateAny(Core("garrison_2"), CLDRTrigger::kSkipFriendly),
        CProximityTrigger::CreateForCore(Core("soldier_c"), 3.0f, 0),
    };
    for (const CTrigger& trigger : triggers) ASSERT_NE(script->ScheduleCallback(kWaitCallback, trigger, 0.0f), nullptr);
  }
};

TEST_F(CombatTriggersSnapshotTest, ASnapshotMidCountdownRunsOnLikeTheUnsavedRun) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 5; ++i) Frame(33);
  WaitOnSamplers();
  // Four steps: the line-of-sight countdowns stand at 0.33 - 4 x 0.033,
  // the flanked one at 0.4 - 4 x 0.033.
  for (int i = 0; i < 4; ++i) Frame(33);
  const uint32_t checksum = CScriptManager::Get().ComputeSyncChecksum();
  const std::vector<uint8_t> bytes = SaveSnapshot();
  ASSERT_FALSE(bytes.empty());
  const std::vector<uint32_t> unsaved = Run(30);

  ASSERT_TRUE(LoadIntoFreshOutpost(bytes)) << LogText();
  EXPECT_EQ(CScriptManager::Get().ComputeSyncChecksum(), checksum);
  EXPECT_EQ(Run(30), unsaved);
  Quit();
}

}  // namespace
