// A unit that a mission behaviour of "outpost" made invincible: the world
// snapshot does not hold the character's flag, so the behaviour that drives
// the unit gives it back once the snapshot is read into a fresh load.
#include <gtest/gtest.h>

#include "ai/actions/sample_delta_team.h"
#include "ai/ai_soldier.h"
#include "characters/human.h"
#include "core/text/crc_string.h"
#include "script/npc/behaviour/npc_behavior.h"
#include "script/npc/entity_script.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class InvincibleUnitSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  static CNPCBehavior* Patrol() {
    return dynamic_cast<CNPCBehavior*>(CScript::FromId(FindScriptIdByName(CrcStringConst("guard_patrol"))));
  }
  static CHuman* Guard() {
    CCore* core = CSpawnManager::Get().FindCore(CrcStringConst("enemy_1"));
    return core != nullptr ? core->GetHuman() : nullptr;
  }
};

TEST_F(InvincibleUnitSampleLevelTest, TheBehaviourDrivingTheUnitGivesItsFlagBackAfterASnapshotIsRead) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  CNPCBehavior* patrol = Patrol();
  ASSERT_NE(patrol, nullptr);
  patrol->ReadParam("Invincible", "1");
  patrol->Activate(true);
  ASSERT_NE(Guard(), nullptr);
  ASSERT_TRUE(Guard()->IsInvincible());
  for (int frame = 0; frame < 5; ++frame) Frame(33);
  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
  ASSERT_NE(Guard(), nullptr);
  ASSERT_NE(Patrol(), nullptr);
  EXPECT_TRUE(Patrol()->Invincible());
  EXPECT_TRUE(Guard()->IsInvincible());
  // Its health still cannot change.
  CAIActor* actor = CSpawnManager::Get().FindCore(CrcStringConst("enemy_1"))->GetAIActor();
  auto* guard_ai = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  ASSERT_NE(guard_ai, nullptr);
  guard_ai->SetHealthState(4, nullptr, false, 7);
  EXPECT_EQ(guard_ai->CharacterHealthState(), 0);
  // A fresh start of the level, with no snapshot, leaves it vulnerable.
  ReturnToShell();
  EnterGame("outpost");
  ASSERT_NE(Guard(), nullptr);
  EXPECT_FALSE(Guard()->IsInvincible());
  ReturnToShell();
  Quit();
}

}  // namespace
