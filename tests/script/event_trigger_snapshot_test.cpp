// A whole-world snapshot taken while the level script waits on a trigger of
// each event, player and unit-state class reads into a fresh load of
// "outpost" and runs on with the same script checksum, frame for frame, as
// the unsaved run, the triggers keeping their values and fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_actor.h"
#include "characters/soldier.h"
#include "script/boarding_triggers.h"
#include "script/casevac_point_triggers.h"
#include "script/cinematic_triggers.h"
#include "script/cursor_direction_triggers.h"
#include "script/explosion_trigger.h"
#include "script/grenade_thrown_trigger.h"
#include "script/npc/default_script.h"
#include "script/player_interface_triggers.h"
#include "script/player_team_triggers.h"
#include "script/script_manager.h"
#include "script/spawning_done_trigger.h"
#include "script/training_exit_trigger.h"
#include "script/trigger_snapshot_test.h"
#include "script/unit_triggers.h"
#include "script/unsafe_grenade_trigger.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class EventTriggerSnapshotTest : public TriggerSnapshotTest {
 protected:
  static const CSoldier* SoldierOf(const char* name) {
    const CCore* core = Core(name);
    const CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
    return actor != nullptr ? dynamic_cast<const CSoldier*>(actor->GetUnit()) : nullptr;
  }
  static void WaitOnEach() {
    CDefaultScript* script = CDefaultScript::Find();
    ASSERT_NE(script, nullptr);
    const CTrigger triggers[] = {
        CExplosionTrigger::CreateAtPoint(Vector3{1.5f, 0.0f, -2.0f}, 4.0f, 9),
        CExplosionTrigger::CreateForUnitFrom(Core("soldier_a"), 6.0f, 0, Core("soldier_b")),
        CExplosionTrigger::CreateForGroupFrom(CrcString(0, "Alpha"), 5.0f, CExplosionTrigger::kAnyKind,
                                              Core("garrison_1")),
        CSpawningDoneTrigger::CreateForCore(Core("enemy_2")),
        CSpawningDoneTrigger::CreateForCore(Core("soldier_c")),
        CCurrentTeamTrigger::Create(CrcString(0, "Alpha")),
        CCameraFocusTrigger::Create(CrcString(0, "Alpha")),
        CIssueCommandTrigger::Create(7, 0, true),
        CGrenadeDestinationTrigger::Create(CrcString(0, "yard_gps")),
        CEquippedTrigger::Create(Core("soldier_a"), CrcString(0, "M4")),
        CCasevacTrigger::Create(Core("soldier_b")),
        CPickUpTrigger::Create(3),
        CHumveeEnterTrigger::Create(SoldierOf("soldier_d"), true),
        CM923ExitTrigger::Create(SoldierOf("soldier_e")),
        CCinematicLoadedTrigger::Create(0x12345),
        CBordersActiveTrigger::Create(),
        CFadingTrigger::Create(),
        CEventCameraMovingTrigger::Create(),
        CFireSectorCursorTrigger::Create(),
        CM203CursorTrigger::Create(),
        CGrenadeCursorTrigger::Create(),
        CMovementCursorActiveTrigger::Create(),
        CGPSTrigger::Create(),
        CSoldierModeTrigger::Create(),
        CUnsafeGrenadeTrigger::Create(),
        CTrainingExitTrigger::Create(),
        CCursorLocatorTrigger::CreateByName(CrcString(0, "yard_centre"), CCursorLocatorTrigger::kAnyRegion, 1.5f),
        CTrigger(new CFacingDirectionTrigger(Core("soldier_a"), Vector3{0.0f, 0.0f, 1.0f}, 0.5f)),
        CCameraDirectionTrigger::Create(Vector3{0.0f, 0.0f, 10.0f}, 0.5f),
        CFireSectorTargetTrigger::Create(Vector3{5.0f, 0.0f, 5.0f}, 0.9f),
        CAIGrenadeThrownTrigger::Create(2, nullptr, CAIGrenadeThrownTrigger::kNoPlane),
        CCASEVACFreeTrigger::Create(0),
        CCASEVACWoundedTrigger::Create(0),
    };
    ASSERT_NE(SoldierOf("soldier_d"), nullptr);
    for (const CTrigger& trigger : triggers) ASSERT_NE(script->ScheduleCallback(kWaitCallback, trigger, 0.0f), nullptr);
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
