// A whole-world snapshot taken while the level script waits on a trigger of
// each event, player, interface, presentation and action class reads into a
// fresh load of "outpost" and runs on with the same script checksum, frame
// for frame, as the unsaved run, the triggers keeping their values and
// fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/event_trigger_waits.h"
#include "script/npc/default_script.h"
#include "script/script_manager.h"
#include "script/trigger_snapshot_test.h"

namespace {

class EventTriggerSnapshotTest : public TriggerSnapshotTest {
 protected:
  static void WaitOnEach() {
    CDefaultScript* script = CDefaultScript::Find();
    ASSERT_NE(script, nullptr);
    ASSERT_NE(event_trigger_waits::SoldierOf("soldier_d"), nullptr);
    for (const CTrigger& trigger : event_trigger_waits::EachClass())
      ASSERT_NE(script->ScheduleCallback(kWaitCallback, trigger, 0.0f), nullptr);
  }
  // Each waited trigger's class, value and checksum, in the manager's order.
  static std::vector<std::string> Values() {
    std::vector<std::string> values;
    for (const CExpression* e : CScriptManager::Get().Expressions()) {
      const std::string name = e->GetClassName();
      if (name == "CExpression") continue;
      values.push_back(name + " " + std::to_string(e->GetValue()) + " " + std::to_string(e->GetChecksum()));
    }
    return values;
  }
};

TEST_F(EventTriggerSnapshotTest, ASnapshotWithEachClassWaitingRunsOnLikeTheUnsavedRun) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 5; ++i) Frame(33);
  WaitOnEach();
  for (int i = 0; i < 4; ++i) Frame(33);
  const uint32_t checksum = CScriptManager::Get().ComputeSyncChecksum();
  const std::vector<std::string> values = Values();
  const std::vector<uint8_t> bytes = SaveSnapshot();
  ASSERT_FALSE(bytes.empty());
  const std::vector<uint32_t> unsaved = Run(20);

  ASSERT_TRUE(LoadIntoFreshOutpost(bytes)) << LogText();
  EXPECT_EQ(CScriptManager::Get().ComputeSyncChecksum(), checksum);
  EXPECT_EQ(Values(), values);
  EXPECT_EQ(Run(20), unsaved);
  Quit();
}

}  // namespace
