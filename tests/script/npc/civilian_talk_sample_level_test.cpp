// The scripted villager of "outpost" in the idle group of the villagers'
// day, talking to the script-less bystander, who cannot join: the
// villager's conversation has him alone. Standing idle he takes up the
// listeners' loop; once that loop plays, he finds nobody left and goes
// back to the group, without a gesture and without a draw. Standing in the
// group, he waits for a partner of the villagers' group to come within
// 4 m, but not in the stand that follows a conversation.
#include <gtest/gtest.h>

#include "app/level/sample_level_log_test.h"
#include "characters/animation/anim_command.h"
#include "characters/human.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "script/actions/civ_behaviour.h"
#include "script/npc/civilian_script.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class CivilianTalkSampleLevelTest : public SampleLevelLogTest {
 protected:
  static CCore* Unit(const char* name) { return CSpawnManager::Get().FindCore(CrcString(0, name)); }
  static bool Pending(const CCivilianScript* script, uint32_t hash) {
    return CScriptManager::Get().FindPendingCallback(script, CScriptManager::FindCallback(hash), false) != nullptr;
  }
  static int32_t HeadKind(const CCivilianScript* script) {
    const CHuman* character = script->Character();
    const CAnimCommand* head = character != nullptr ? character->QueueHead() : nullptr;
    return head != nullptr ? head->kind : -1;
  }
};

TEST_F(CivilianTalkSampleLevelTest, AStandWaitsForAPartnerAndATalkWithNobodyElseEndsWithoutAGesture) {
  StartUp();
  EnterGame("outpost");
  ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set civ_day"));
  CCivilianScript* villager = CivilianScriptOf(Unit("villager"));
  ASSERT_NE(villager, nullptr);
  for (int frame = 0; frame < 120 && villager->State().state != kCivGroupIdle; ++frame) Frame(33);
  ASSERT_EQ(villager->State().state, kCivGroupIdle) << LogText();
  CCivIdle* group = villager->IdleGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(group->HaveConversation());
  ASSERT_NE(group->FindConversationPartner(), nullptr) << "the villagers' group";
  // A stand after anything but a conversation waits for a partner.
  ASSERT_NE(villager->PrevState(), kCivConverse);
  villager->Stand(*group);
  EXPECT_TRUE(Pending(villager, CCivilianScript::kOnConverseCallback));
  EXPECT_TRUE(Pending(villager, CCivilianScript::kOnIdleBehaviorCallback));
  CCivilianStateRecord talk;
  talk.state = kCivConverse;
  talk.core = Unit("bystander");
  talk.behavior = group;
  villager->EnterConverse(talk);
  ASSERT_EQ(villager->State().state, kCivConverse);
  const CCivConversationRecord* record = group->FindConversation(villager->Core());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->members.size(), 1u) << "the bystander has no script to join with";
  // Standing, he takes up the listeners' loop.
  for (int frame = 0; frame < 150 && Logged("plays civ_HCon_idle") == 0; ++frame) Frame(33);
  ASSERT_EQ(Logged("plays civ_HCon_idle"), 1u) << LogText();
  for (int frame = 0; frame < 60 && HeadKind(villager) != anim_kind::kSceneLoop; ++frame) Frame(33);
  ASSERT_EQ(HeadKind(villager), anim_kind::kSceneLoop);
  // At the next speaking step nobody is left: back to the group, and no
  // gesture was drawn or played.
  const uint32_t draws_before = CGameRandom::Get().Generator(CGameRandom::kScripts).GetState();
  villager->OnSpeak();
  EXPECT_EQ(villager->State().state, kCivGroupIdle);
  EXPECT_EQ(villager->PrevState(), kCivConverse);
  EXPECT_EQ(group->FindConversation(villager->Core()), nullptr);
  EXPECT_EQ(CGameRandom::Get().Generator(CGameRandom::kScripts).GetState(), draws_before);
  for (const char* gesture : CCivilianScript::kGestures)
    EXPECT_EQ(Logged(std::string("plays ") + gesture), 0u) << gesture;
  EXPECT_EQ(Logged("nobody left to talk to"), 1u);
  // The stand after the conversation looks for no partner.
  villager->Stand(*group);
  EXPECT_FALSE(Pending(villager, CCivilianScript::kOnConverseCallback));
  EXPECT_TRUE(Pending(villager, CCivilianScript::kOnIdleBehaviorCallback));
  ReturnToShell();
  Quit();
}

}  // namespace
