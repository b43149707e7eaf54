// The move-done triggers on the sample level "outpost": the level script
// waits, from the debug console, for fire team Alpha's move and for the
// team to stand in formation at the sandbags; a move record sent through the
// game messages walks the team there, the team's move sends the AI team
// message, the script manager hands it to the waiting triggers, and the
// script's answer runs once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/team_move_formation_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/formation.h"
#include "app/level/sample_level_log_test.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "net/game_order_messages.h"
#include "script/move_done_triggers.h"
#include "script/npc/default_script.h"
#include "script/npc/entity_script.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

class MoveDoneTriggerSampleLevelTest : public SampleLevelLogTest {
 protected:
  static uint32_t MoveOrders() {
    return CAIManager::Get().OrderMessagesReceived(TeamMoveOrderMessageType().Id());
  }
  // How many pending callbacks wait on a move-done trigger.
  static int Waiting() {
    int count = 0;
    for (const CPendingCallback* record : CScriptManager::Get().PendingCallbacks())
      count += dynamic_cast<const CAIMoveFormationDoneTrigger*>(record->trigger) != nullptr ||
               dynamic_cast<const CAIMoveActionDoneTrigger*>(record->trigger) != nullptr;
    return count;
  }
  // The index of the first log line holding the text (the log's size when
  // none does).
  size_t FirstLogged(const std::string& text) const {
    for (size_t i = 0; i < log_.size(); ++i)
      if (log_[i].find(text) != std::string::npos) return i;
    return log_.size();
  }
  // The first pending formation-done trigger of the manager, or null.
  static CAIMoveFormationDoneTrigger* WaitingFormationTrigger() {
    for (const CPendingCallback* record : CScriptManager::Get().PendingCallbacks())
      if (auto* trigger = dynamic_cast<CAIMoveFormationDoneTrigger*>(record->trigger)) return trigger;
    return nullptr;
  }
};

TEST_F(MoveDoneTriggerSampleLevelTest, TheLevelScriptHearsAlphaReachTheSandbagsInFormation) {
  StartUp();
  EnterGame("outpost");
  CAIManager& ai = CAIManager::Get();
  CAITeam* alpha = ai.FindTeamByName(CrcStringConst("Alpha"));
  ASSERT_NE(alpha, nullptr);
  const CDefaultScript* level_script = CDefaultScript::Find();
  ASSERT_NE(level_script, nullptr);

  // The same point the move record names: in front of the sandbags.
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Script.WaitFormation Alpha -5.0 0.0 -7.2 1.0"));
  ASSERT_TRUE(ExecuteConsoleCommand("Script.WaitMoveDone Alpha 1"));
  EXPECT_EQ(Logged("waits on the team's formation"), 1u) << LogText();
  EXPECT_EQ(Logged("waits on the team's move"), 1u) << LogText();
  CAIMoveFormationDoneTrigger* formation = WaitingFormationTrigger();
  ASSERT_NE(formation, nullptr);
  // Each stored member is the soldier of its fire-team slot, through his
  // script (his member script of the player's kind), and his point is the place the formation gives him behind the
  // sandbags' cover line (z = -7.5, one metre apart, x from -7 to -3).
  int members = 0;
  for (int member = 0; member < CAIMoveFormationDoneTrigger::kMembers; ++member) {
    const CAISoldier* soldier = alpha->FindMemberBySlot(CAIMoveFormationDoneTrigger::kMemberSlots[member], true);
    ASSERT_NE(soldier, nullptr) << member;
    ASSERT_NE(soldier->core, nullptr);
    ++members;
    const CEntityScript* script = soldier->core->GetScriptAnyKind();
    EXPECT_EQ(formation->MemberScriptId(member), script != nullptr ? script->ScriptId() : -1) << member;
    const Vector3& point = formation->MemberPoint(member);
    EXPECT_NEAR(point.z, -7.5f, 1e-3f) << member;
    EXPECT_GE(point.x, -7.0f - 1e-3f) << member;
    EXPECT_LE(point.x, -3.0f + 1e-3f) << member;
  }
  EXPECT_EQ(members, 4);
  // The team stands in the yard, away from those points.
  for (int frame = 0; frame < 5; ++frame) Frame(33);
  EXPECT_FALSE(formation->GetValue());
  EXPECT_EQ(Logged("stands in formation"), 0u) << LogText();
  EXPECT_EQ(Waiting(), 2);

  const uint32_t before = MoveOrders();
  ASSERT_TRUE(ExecuteConsoleCommand("Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 -5.0 0.0 -7.2 Alpha 0 -1 -1"));
  for (int frame = 0; frame < 100 && MoveOrders() < before + 1; ++frame) Frame(33);
  ASSERT_EQ(MoveOrders(), before + 1);
  const CAIActionHandle handle = ai.last_move_order.action;
  ASSERT_NE(CAIActionManager::Get().Find(handle), nullptr);
  for (int frame = 0; frame < 900 && Logged("move done (kind 1)") == 0; ++frame) Frame(33);
  // The move's end reached the script manager and the waiting move trigger:
  // the level script's answer ran once, with the message's point (the
  // anchor on the sandbags' cover line).
  EXPECT_EQ(Logged("script " + std::to_string(level_script->ScriptId()) + ": move done (kind 1) at (-5, 0, -7.5)"),
            1u)
      << LogText();
  // The members carry their scripts, so the formation trigger reads where
  // each stands: it held once the team stood on its points, before the
  // move's end, and its answer ran once. Both answers are gone.
  const size_t stood = FirstLogged("stands in formation at (-5, 0, -7.2)");
  EXPECT_EQ(Logged("stands in formation"), 1u) << LogText();
  EXPECT_LT(stood, FirstLogged("move done (kind 1)")) << LogText();
  EXPECT_EQ(WaitingFormationTrigger(), nullptr);
  EXPECT_EQ(Waiting(), 0);
  ReturnToShell();
  Quit();
}

TEST_F(MoveDoneTriggerSampleLevelTest, ATeamWithScriptsHoldsTheFormationTriggerWhenItStandsOnItsPoints) {
  StartUp();
  EnterGame("outpost");
  // A fire team of four whose soldiers have scripts, in the yard by the
  // origin; the level script waits for it to stand in formation at the
  // sandbags.
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Team Delta 4 Allies CNPCScript"));
  CAITeam* delta = CAIManager::Get().FindTeamByName(CrcStringConst("Delta"));
  ASSERT_NE(delta, nullptr);
  ASSERT_TRUE(ExecuteConsoleCommand("Script.WaitFormation Delta -5.0 0.0 -7.2 0.5"));
  CAIMoveFormationDoneTrigger* formation = WaitingFormationTrigger();
  ASSERT_NE(formation, nullptr);
  CGameObject* units[CAIMoveFormationDoneTrigger::kMembers] = {};
  for (int member = 0; member < CAIMoveFormationDoneTrigger::kMembers; ++member) {
    const CAISoldier* soldier = delta->FindMemberBySlot(CAIMoveFormationDoneTrigger::kMemberSlots[member], true);
    ASSERT_NE(soldier, nullptr) << member;
    ASSERT_NE(soldier->core, nullptr) << member;
    const CEntityScript* script = soldier->core->GetScriptAnyKind();
    ASSERT_NE(script, nullptr) << member;
    EXPECT_EQ(formation->MemberScriptId(member), script->ScriptId()) << member;
    EXPECT_NEAR(formation->MemberPoint(member).z, -7.5f, 1e-3f) << member;
    units[member] = soldier->GetUnit();
    ASSERT_NE(units[member], nullptr) << member;
  }
  Frame(33);
  EXPECT_FALSE(formation->GetValue());
  EXPECT_EQ(Logged("stands in formation"), 0u);
  // Three of them on their points is not enough; with the fourth there too
  // the trigger holds without any message, and the script's answer runs.
  for (int member = 0; member < 3; ++member) units[member]->SetPosition(formation->MemberPoint(member));
  Frame(33);
  EXPECT_FALSE(formation->GetValue());
  EXPECT_FALSE(formation->Received());
  const Vector3 last = formation->MemberPoint(3);
  units[3]->SetPosition(Vector3{last.x + 0.3f, last.y, last.z - 0.3f});
  for (int frame = 0; frame < 5 && Logged("stands in formation") == 0; ++frame) Frame(33);
  char expected[96];
  std::snprintf(expected, sizeof expected, "team 0x%08X stands in formation at (-5, 0, -7.2)",
                CrcStringConst("Delta"));
  EXPECT_EQ(Logged(expected), 1u) << LogText();
  // The answer ran once; the trigger went with its pending call.
  EXPECT_EQ(Waiting(), 0);
  ReturnToShell();
  Quit();
}

TEST_F(MoveDoneTriggerSampleLevelTest, TheConsoleRefusesAnUnknownTeamAndBadNumbers) {
  StartUp();
  EnterGame("outpost");
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Script.WaitFormation Nobody 0 0 0"));
  EXPECT_EQ(Logged("no fire team named Nobody"), 1u) << LogText();
  ASSERT_TRUE(ExecuteConsoleCommand("Script.WaitFormation Alpha 0 0"));
  ASSERT_TRUE(ExecuteConsoleCommand("Script.WaitFormation Alpha 0 0 0 -2"));
  ASSERT_TRUE(ExecuteConsoleCommand("Script.WaitMoveDone Alpha -1"));
  EXPECT_EQ(Logged("usage: Script.Wait"), 3u) << LogText();
  EXPECT_EQ(Waiting(), 0);
  ReturnToShell();
  Quit();
}

}  // namespace
