// Unit triggers across the level's lifetime on the sample level "outpost":
// the mission's garrison and squad records are watched while a garrison
// soldier they and the test's own triggers watch is taken out of the world;
// the triggers on him answer false and find no unit (they hold him by id,
// so nothing reads the memory his unit had). The level is then left for the front
// end with the records still watched, and entered again in the same
// process: nothing of the first level's triggers is left, and the second
// level behaves as the first (the sanitised build reports any read of freed
// memory). The script manager's list of soldiers follows them in and out.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/level/sample_level_log_test.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "script/manual_trigger.h"
#include "script/proximity_triggers.h"
#include "script/script_manager.h"
#include "script/sight_triggers.h"
#include "script/unit_state_triggers.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class UnitTriggerLifetimeSampleLevelTest : public SampleLevelLogTest {};

TEST_F(UnitTriggerLifetimeSampleLevelTest, TriggersOnADespawnedUnitAnswerFalseAndNothingOutlivesTheLevel) {
  StartUp();
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first level" : "second level in the same process");
    EnterGame("outpost");
    for (const char* name : {"garrison_sees", "garrison_door", "garrison_alert", "squad_down"})
      ASSERT_TRUE(ExecuteConsoleCommand((std::string("Script.WaitTrigger ") + name).c_str())) << name;
    CCore* garrison = CSpawnManager::Get().FindCore(CrcStringConst("garrison_1"));
    CCore* squad = CSpawnManager::Get().FindCore(CrcStringConst("soldier_a"));
    ASSERT_NE(garrison, nullptr);
    ASSERT_NE(squad, nullptr);
    ASSERT_NE(garrison->GetAIActor(), nullptr);
    {
      const Vector3 post = garrison->GetPosition();
      CTrigger active = CCoreActiveTrigger::Create(garrison, false);
      CTrigger at_post = CLocatorTrigger::CreateForCore(post, garrison, 2.0f);
      CTrigger sees = CSeeTrigger::Create(garrison, squad, -1.0f, false);
      ASSERT_TRUE(active.Get()->Evaluate(0.1f));
      ASSERT_TRUE(at_post.Get()->Evaluate(0.1f));
      sees.Get()->Evaluate(0.1f);
      for (int frame = 0; frame < 5; ++frame) Frame(33);
      // The script manager lists the soldiers in play, the garrison's among
      // them, until he goes.
      const CSerializable* garrison_unit = garrison->GetAIActor()->GetUnit();
      const auto listed = [&] {
        const auto& units = CScriptManager::Get().ScriptUnits();
        return std::find(units.begin(), units.end(), garrison_unit) != units.end();
      };
      EXPECT_TRUE(listed());
      log_.clear();
      ASSERT_TRUE(ExecuteConsoleCommand("Spawn.Despawn garrison_1 Now=1"));
      for (int frame = 0; frame < 10 && garrison->GetAIActor() != nullptr; ++frame) Frame(33);
      ASSERT_EQ(garrison->GetAIActor(), nullptr) << LogText();
      for (int frame = 0; frame < 5; ++frame) Frame(33);
      EXPECT_FALSE(listed());
      EXPECT_FALSE(CScriptManager::Get().ScriptUnits().empty());
      for (CTrigger* trigger : {&active, &at_post, &sees}) {
        EXPECT_FALSE(trigger->Get()->Evaluate(0.1f)) << trigger->Get()->GetClassName();
        // Found again by id: nobody, or the core record that stays without a
        // unit in the world.
        const CCore* unit = trigger->Get()->GetUnit();
        EXPECT_TRUE(unit == nullptr || (unit == garrison && unit->GetAIActor() == nullptr))
            << trigger->Get()->GetClassName();
      }
      // The garrison's group sight record still runs over the soldier left.
      const CLevelTriggerRecord* record =
          CScriptManager::Get().FindLevelTriggerRecord(CrcStringConst("garrison_sees"));
      ASSERT_NE(record, nullptr);
      EXPECT_NE(record->cached, nullptr);
    }
    // The records are still watched when the level goes.
    ASSERT_FALSE(CScriptManager::Get().Triggers().empty());
    ReturnToShell();
    EXPECT_TRUE(CScriptManager::Get().Triggers().empty());
    EXPECT_TRUE(CScriptManager::Get().Expressions().empty());
    EXPECT_TRUE(CScriptManager::Get().ScriptUnits().empty());
    EXPECT_EQ(CManualTrigger::NamedCount(), 0);
    EXPECT_EQ(CScriptManager::Get().TriggerNameOf(CrcStringConst("garrison_sees")), nullptr);
  }
  Quit();
}

}  // namespace
