// The event, interface and presentation triggers across the level's life on
// "outpost": the level script waits on one of each class while a grenade's
// blast sits in the recent-explosion list; the level is left for the front
// end, entered again and left again in the same process. Each time the
// list is empty and no trigger of the level is left (the sanitised build
// reports any read of freed memory), while the classes' factories stay
// registered for the next level's load path.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "script/event_trigger_waits.h"
#include "script/npc/default_script.h"
#include "script/recent_explosions.h"
#include "script/script_manager.h"
#include "script/trigger_classes.h"

namespace {

constexpr uint32_t kWaitCallback = CrcStringConst("CScript::OnMoveDone");

class EventTriggerLifetimeSampleLevelTest : public SampleLevelLogTest {
 protected:
  EventTriggerLifetimeSampleLevelTest() : SampleLevelLogTest(LogLevel::Info) {}

  // Waits on each class and answers the waited triggers' ids and classes.
  static std::vector<std::pair<uint32_t, std::string>> WaitOnEach() {
    std::vector<std::pair<uint32_t, std::string>> waited;
    CDefaultScript* script = CDefaultScript::Find();
    EXPECT_NE(script, nullptr);
    if (script == nullptr) return waited;
    const std::vector<CTrigger> triggers = event_trigger_waits::EachClass();
    for (const CTrigger& trigger : triggers) {
      EXPECT_NE(script->ScheduleCallback(kWaitCallback, trigger, 0.0f), nullptr) << trigger.Get()->GetClassName();
      waited.emplace_back(CSerializable::GetId(trigger.Get()), trigger.Get()->GetClassName());
    }
    return waited;
  }
};

TEST_F(EventTriggerLifetimeSampleLevelTest, ShellGameShellGameLeavesNoTriggerAndNoExplosionRecord) {
  StartUp();
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first level" : "second level in the same process");
    EnterGame("outpost");
    for (int frame = 0; frame < 5; ++frame) Frame(33);
    const std::vector<std::pair<uint32_t, std::string>> waited = WaitOnEach();
    ASSERT_EQ(waited.size(), 40u);  // one of each class of the list
    // A frag thrown by the sandbags: its blast joins the list.
    ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Throw frag -4 1.5 -3 -4 0 -7.5"));
    for (int frame = 0; frame < 200 && RecentExplosionCount() == 0; ++frame) Frame(33);
    ASSERT_GT(RecentExplosionCount(), 0u) << LogText();
    // Most still wait (those already true have fired and gone).
    size_t live = 0;
    for (const auto& [id, name] : waited) {
      const auto* expression = dynamic_cast<const CExpression*>(CSerializable::FindById(id));
      if (expression == nullptr) continue;
      EXPECT_EQ(expression->GetClassName(), name);
      ++live;
    }
    EXPECT_GT(live, waited.size() / 2);

    ReturnToShell();
    EXPECT_EQ(RecentExplosionCount(), 0u);
    EXPECT_TRUE(CScriptManager::Get().Expressions().empty());
    EXPECT_TRUE(CScriptManager::Get().EventExpressions().empty());
    EXPECT_EQ(CScriptManager::Get().PendingCallbackCount(), 0u);
    for (const auto& [id, name] : waited)
      EXPECT_EQ(dynamic_cast<const CExpression*>(CSerializable::FindById(id)), nullptr) << name << " outlived the level";
    EXPECT_EQ(RegisteredTriggerClassCount(), kTriggerClassNames.size());
  }
  Quit();
}

}  // namespace
