// Leaving "outpost" for the front end and coming back twice while the
// villagers' day runs: the first squad has recruited the villager (its
// recruiter record holds him, each unit's chain of callbacks waits), the
// idle group keeps a conversation and the hostile villager's rock throwers
// watch the squad. No behaviour, recruiter record, conversation group,
// shared event or pending callback outlives its level, and the next game's
// day recruits as the first one did (the run is checked by the address
// sanitiser).
#include <gtest/gtest.h>

#include "ai/ai_soldier.h"
#include "app/level/sample_level_log_test.h"
#include "characters/human.h"
#include "cinematics/shared_event.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "script/actions/civ_behaviour.h"
#include "script/npc/recruitment.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class CivilianBehaviourLifetimesSampleLevelTest : public SampleLevelLogTest {
 protected:
  static CCore* Unit(const char* name) { return CSpawnManager::Get().FindCore(CrcString(0, name)); }
  static CCivIdle* VillageIdle() {
    auto* script = dynamic_cast<CCivBehavior*>(CScriptManager::Get().FindScriptByName(CrcString(0, "village_idle")));
    return script != nullptr ? script->AsCivIdle() : nullptr;
  }
  static size_t LivePendingCallbacksOf(const CScript* script) {
    size_t count = 0;
    for (const CPendingCallback* record : CScriptManager::Get().PendingCallbacks())
      count += record->cancelled == 0 && record->bound.IsBoundTo(script) ? 1 : 0;
    return count;
  }

  // The day begun, the villager brought beside the squad's first soldier
  // until he is recruited, and a conversation started in the idle group.
  void RecruitTheVillagerAndTalk() {
    ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set civ_day"));
    ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set civ_rocks"));
    for (int i = 0; i < 30; ++i) Frame(33);
    CCore* villager = Unit("villager");
    CCore* leader = Unit("soldier_a");
    ASSERT_NE(villager, nullptr);
    ASSERT_NE(leader, nullptr);
    auto* villager_soldier = static_cast<CAISoldier*>(villager->GetAISoldier());
    ASSERT_NE(villager_soldier, nullptr);
    ASSERT_NE(villager_soldier->Character(), nullptr);
    ASSERT_NE(leader->ai_actor, nullptr);
    const Vector3 at = leader->ai_actor->GetPosition();
    villager_soldier->Character()->SetPositionAndHeading(Vector3{at.x + 2.0f, at.y, at.z + 1.0f});
    for (int i = 0; i < 200 && !CRecruitment::IsUnitRecruited(villager); ++i) Frame(33);
    ASSERT_TRUE(CRecruitment::IsUnitRecruited(villager)) << LogText();
    ASSERT_EQ(CRecruitment::All().size(), 1u);
    EXPECT_GT(LivePendingCallbacksOf(CRecruitment::All().front()), 0u) << "each unit's chain waits";
    CCivIdle* idle = VillageIdle();
    ASSERT_NE(idle, nullptr);
    if (idle->FindConversationGroup(villager) == nullptr) idle->StartConversation(villager);
    ASSERT_FALSE(idle->ConversationGroups().empty());
    for (int i = 0; i < 10; ++i) Frame(33);
  }
  // Back in the front end: nothing of the day is left.
  void ExpectNothingLeft() {
    EXPECT_TRUE(CRecruitment::All().empty());
    EXPECT_TRUE(CScriptManager::Get().PendingCallbacks().empty());
    EXPECT_EQ(CScriptManager::Get().FindScriptByName(CrcString(0, "village_idle")), nullptr);
    EXPECT_EQ(CSharedEvent::LiveCount(), 0);
  }
};

TEST_F(CivilianBehaviourLifetimesSampleLevelTest, ShellGameShellGameWithAPosseAndAConversationLeavesNothingBehind) {
  StartUp();
  EnterGame("outpost");
  ASSERT_NO_FATAL_FAILURE(RecruitTheVillagerAndTalk());
  ReturnToShell();
  ExpectNothingLeft();

  // The next game starts its day afresh: no record, no posse.
  EnterGame("outpost");
  ASSERT_EQ(CRecruitment::All().size(), 1u);
  EXPECT_FALSE(CRecruitment::IsUnitRecruited(Unit("villager")));
  ASSERT_NE(VillageIdle(), nullptr);
  EXPECT_TRUE(VillageIdle()->ConversationGroups().empty());
  ASSERT_NO_FATAL_FAILURE(RecruitTheVillagerAndTalk());
  ReturnToShell();
  ExpectNothingLeft();
  Quit();
}

}  // namespace
