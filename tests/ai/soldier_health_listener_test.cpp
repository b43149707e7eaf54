// The AI soldier's health-change listener on the sample level "outpost": a
// lethal hit reaches it through the message dispatcher, routed by the
// soldier's unique id, and becomes a delayed change of health carried out by
// the soldier's next update; a soldier of an earlier level no longer listens.
#include <gtest/gtest.h>

#include <string>

#include "ai/ai_messages.h"
#include "ai/ai_soldier.h"
#include "app/level/sample_level_log_test.h"
#include "core/messages/message_dispatcher.h"
#include "world/core.h"
#include "world/firing.h"
#include "world/world_services.h"

namespace {

class SoldierHealthListenerTest : public SampleLevelLogTest {
 protected:
  // The first two level soldiers that drive an AI soldier.
  static void TwoSoldiers(CAISoldier*& first, CAISoldier*& second) {
    first = second = nullptr;
    for (CCore* core : CSpawnManager::Get().level_cores) {
      auto* soldier = static_cast<CAISoldier*>(core->GetAISoldier());
      if (soldier == nullptr) continue;
      if (first == nullptr) {
        first = soldier;
      } else if (second == nullptr) {
        second = soldier;
      }
    }
  }
};

TEST_F(SoldierHealthListenerTest, AHealthChangeReachesOnlyTheAddressedSoldierAndLandsAtItsNextUpdate) {
  StartUp();
  EnterGame("outpost");
  CAISoldier* target = nullptr;
  CAISoldier* other = nullptr;
  TwoSoldiers(target, other);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(target->unique_id, other->unique_id);
  ASSERT_EQ(target->health_state, 0);
  ASSERT_EQ(other->health_state, 0);
  // The attacker (a unit) travels by object id and comes back as the
  // pending attacker.
  ASSERT_NE(other->GetUnit(), nullptr);
  const uint32_t attacker = CSerializable::GetId(other->GetUnit());
  EXPECT_EQ(SendHealthChangeMessage(other->unique_id, target->unique_id, attacker, 4, 3, 5), 4);
  EXPECT_TRUE(target->HasPendingHealthChange());
  EXPECT_EQ(target->pending_health_state, 4);
  EXPECT_EQ(target->pending_attacker_id, attacker);
  EXPECT_EQ(target->health_cause, 5u);
  EXPECT_EQ(target->health_state, 0);
  EXPECT_FALSE(other->HasPendingHealthChange());
  // A second delayed change waits behind the pending one.
  EXPECT_EQ(SendHealthChangeMessage(0, target->unique_id, 0, 2, 0, 7), 4);
  EXPECT_EQ(target->pending_health_state, 4);
  // Another type for the soldier's id finds no handler of its own: the
  // listener does not take it.
  AIUnitStateMessage stray;
  stray.typeId = AIUnitStateType().Id();
  stray.receiver = target->unique_id;
  EXPECT_NE(CMessageDispatcher::Get().Dispatch(stray), 4);
  // An id nobody holds reaches no soldier.
  EXPECT_EQ(SendHealthChangeMessage(0, 0xFFFFFFF0u, 0, 4, 0, 7), kMessageNoReceiver);
  Frame();
  EXPECT_FALSE(target->HasPendingHealthChange());
  EXPECT_EQ(target->health_state, 4);
  EXPECT_TRUE(target->IsOutOfAction());
  EXPECT_EQ(other->health_state, 0);
  ReturnToShell();
  Quit();
}

TEST_F(SoldierHealthListenerTest, ASoldierOfAnEarlierLevelNoLongerListensAndTheFiringCodesHitTakesTheSameRoad) {
  StartUp();
  EnterGame("outpost");
  CAISoldier* soldier = FirstLevelAISoldier();
  ASSERT_NE(soldier, nullptr);
  const uint32_t old_id = soldier->unique_id;
  ReturnToShell();
  // The soldier went with its level: its listener left the dispatcher.
  EXPECT_EQ(SendHealthChangeMessage(0, old_id, 0, 4, 0, 7), kMessageNoReceiver);
  EnterGame("outpost");
  CAISoldier* fresh = FirstLevelAISoldier();
  ASSERT_NE(fresh, nullptr);
  ASSERT_FALSE(fresh->HasPendingHealthChange());
  // The lethal hit of the firing code reaches the listener with its cause.
  ImpactDamageResult result;
  ApplyImpactDamage(fresh, nullptr, nullptr, 0, &result, 3);
  EXPECT_TRUE(fresh->HasPendingHealthChange());
  EXPECT_EQ(fresh->pending_health_state, result.wound_level);
  EXPECT_EQ(fresh->health_cause, 3u);
  Frame();
  EXPECT_EQ(fresh->health_state, result.wound_level);
  ReturnToShell();
  Quit();
}

}  // namespace
