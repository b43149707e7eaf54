// The combat actions across changes of state on the sample level "outpost":
// shell, game, shell, game, shell. In each game Alpha's slot 1 throws a frag
// grenade toward the yard and slot 3 ducks under that fire. The first game
// goes back to the front end with the grenade in flight, the second with the
// grenade still in the thrower's hand. Each return to the front end leaves
// no action, no child handle, no projectile and no held grenade behind; the
// grenade is held by its id, never by a pointer, so nothing of the test
// outlives the level's heap either.
#include <gtest/gtest.h>

#include <cstdint>

#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "characters/soldier.h"
#include "world/projectile.h"

namespace {

class SoldierCombatLifetimeSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  static CSoldier* Body(CAISoldier* soldier) { return static_cast<CSoldier*>(soldier->GetUnit()); }

  // The throw and the duck queued; frames until the grenade is in the
  // thrower's hand, then, when `into_flight`, until it has left the hand.
  // Gives the grenade's projectile id, the thrower's unit id and the handles
  // of both actions.
  struct Fight {
    uint32_t grenade = 0;
    uint32_t thrower = 0;
    CAIActionHandle toss = CAIActionHandle::None();
    CAIActionHandle duck = CAIActionHandle::None();
  };
  void StartFight(bool into_flight, Fight* fight) {
    CAISoldier* throwing = AlphaMember(1);
    CAISoldier* ducking = AlphaMember(3);
    ASSERT_NE(throwing, nullptr);
    ASSERT_NE(ducking, nullptr);
    fight->thrower = CSerializable::GetId(throwing->GetUnit());
    CAISoldierGrenadeActionRequest grenade(throwing, 0, Vector3{4, 0, 8}, nullptr, nullptr, 0, 2);
    fight->toss = CAISoldierGrenadeAction::Queue(grenade);
    throwing->AddAction(fight->toss, kChannelKindCode, nullptr, false);
    ducking->recorded_attacker_id = fight->thrower;
    CAISoldierSelfPreservationActionRequest self(ducking, 0, 1, 0, 0, nullptr);
    fight->duck = CAISoldierSelfPreservationAction::Queue(self);
    ducking->AddAction(fight->duck, kChannelKindCode, nullptr, false);
    ASSERT_NE(CAIActionManager::Get().Find(fight->toss), nullptr);
    ASSERT_NE(CAIActionManager::Get().Find(fight->duck), nullptr);

    bool ducked = false;
    for (int frame = 0; frame < 90 && fight->grenade == 0; ++frame) {
      Frame(33);
      const CProjectile* held = Body(throwing)->ProjectileInHand();
      if (held != nullptr) fight->grenade = held->id;
      ducked |= DuckState() == CAISoldierSelfPreservationAction::kInCover;
    }
    ASSERT_NE(fight->grenade, 0u) << "the thrower never took a grenade into his hand\n" << LogText();
    ASSERT_NE(CProjectileManager::Get().FindById(fight->grenade), nullptr);
    if (into_flight) {
      for (int frame = 0; frame < 90 && Body(throwing)->ProjectileInHand() != nullptr; ++frame) {
        Frame(33);
        ducked |= DuckState() == CAISoldierSelfPreservationAction::kInCover;
      }
      ASSERT_EQ(Body(throwing)->ProjectileInHand(), nullptr) << "the grenade never left the hand\n" << LogText();
      ASSERT_NE(CProjectileManager::Get().FindById(fight->grenade), nullptr) << "the grenade is not in flight";
    } else {
      ASSERT_NE(Body(throwing)->ProjectileInHand(), nullptr);
    }
    for (int frame = 0; frame < 10 && !ducked; ++frame) {
      Frame(33);
      ducked |= DuckState() == CAISoldierSelfPreservationAction::kInCover;
    }
    EXPECT_TRUE(ducked) << "slot 3 never ducked\n" << LogText();
    // The duck is still running at the change of state.
    EXPECT_NE(CAIActionManager::Get().Find(fight->duck), nullptr);
  }
  static int32_t DuckState() {
    CAISoldier* ducking = AlphaMember(3);
    const auto* action =
        ducking != nullptr ? FirstAction<CAISoldierSelfPreservationAction>(ducking) : nullptr;
    return action != nullptr ? action->state : -1;
  }
  // Nothing of the fight is left once the front end runs.
  static void ExpectNothingLeft(const Fight& fight) {
    CAIActionManager& table = CAIActionManager::Get();
    EXPECT_EQ(table.UsedSlotCount(), 0);
    EXPECT_EQ(table.Find(fight.toss), nullptr);
    EXPECT_EQ(table.Find(fight.duck), nullptr);
    EXPECT_EQ(CProjectileManager::Get().FindById(fight.grenade), nullptr);
    EXPECT_EQ(CProjectileManager::Get().Count(), 0);
  }
};

TEST_F(SoldierCombatLifetimeSampleLevelTest, NoActionHandleOrGrenadeOutlivesTheLevelInFlightOrInHand) {
  StartUp();
  for (const bool in_flight : {true, false}) {
    SCOPED_TRACE(in_flight ? "the grenade in flight" : "the grenade in hand");
    EnterGame("outpost");
    Fight fight;
    ASSERT_NO_FATAL_FAILURE(StartFight(in_flight, &fight));
    ReturnToShell();
    ExpectNothingLeft(fight);
  }
  Quit();
}

}  // namespace
