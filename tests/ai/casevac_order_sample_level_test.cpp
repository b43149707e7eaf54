// The casualty-evacuation order on the sample level "outpost": the drop
// look-up by the team leader's faction, radius and height, and a move record
// asking for casualty evacuation, which queues the team's evacuation action
// at a listed drop and is an ordinary move where there is none.
#include <gtest/gtest.h>

#include <string>

#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actions/team_casevac_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_log_test.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "net/game_order_messages.h"
#include "rules/rules_services.h"
#include "world/ammo_pool.h"
#include "world/game_object.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

constexpr uint32_t kCasevacOrderSampleLevelAllies = CrcStringConst("Allies");
constexpr uint32_t kCasevacOrderSampleLevelAxis = CrcStringConst("Axis");
constexpr uint32_t kCasevacOrderSampleLevelAlpha = CrcStringConst("Alpha");

CCasevacDrop MakeDrop(uint32_t faction, const Vector3& at, float radius, bool active) {
  CCasevacDrop drop;
  drop.faction = faction;
  drop.position = at;
  drop.radius = radius;
  drop.active = active ? 1 : 0;
  drop.resupplies = 1;
  // It always supplies and holds rounds of every kind: a team short of
  // some needs it.
  drop.unlimited = 1;
  for (int32_t& count : drop.ammo_counts) count = 100;
  return drop;
}

// Alpha's pool spends rounds of its leader's kind (as firing would), so the
// team needs a drop's supplies.
void SpendLeaderRounds(CAITeam* alpha, int32_t rounds) {
  ASSERT_NE(alpha, nullptr);
  const CWeapon* weapon = alpha->GetLeaderSoldier()->GetCurrentWeapon();
  ASSERT_TRUE(weapon != nullptr && weapon->record != nullptr);
  ASSERT_NE(alpha->GetAmmoPool(), nullptr);
  ASSERT_TRUE(alpha->GetAmmoPool()->Consume(weapon->record->bulletAmmoKind, rounds));
}

// Alpha's move into the south yard; bit 0x2 of the record's flag byte asks
// for casualty evacuation.
constexpr const char* kCasevacMove = "Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 -10.0 0.0 -2.0 Alpha 0 -1 -1 2";

class CasevacOrderSampleLevelTest : public SampleLevelLogTest {
 protected:
  static uint32_t MoveOrders() {
    return CAIManager::Get().OrderMessagesReceived(TeamMoveOrderMessageType().Id());
  }
  void FramesUntilMoveOrders(uint32_t count) {
    for (int frame = 0; frame < 100 && MoveOrders() < count; ++frame) Frame(33);
  }
  // Sends kCasevacMove through the game messages: the action the order
  // queued, or null when it reached no handler or queued nothing.
  const CAIAction* SendCasevacMove() {
    const uint32_t before = MoveOrders();
    if (!ExecuteConsoleCommand(kCasevacMove)) return nullptr;
    FramesUntilMoveOrders(before + 1);
    if (MoveOrders() != before + 1) return nullptr;
    return CAIActionManager::Get().Find(CAIManager::Get().last_move_order.action);
  }
};

TEST_F(CasevacOrderSampleLevelTest, ADropIsFoundForTheLeadersFactionWithinItsRadiusAndUnderTwoInHeight) {
  StartUp();
  EnterGame("outpost");
  CCasevacManager& casevac = CCasevacManager::Get();
  CAITeam* alpha = CAIManager::Get().FindTeamByName(kCasevacOrderSampleLevelAlpha);
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(alpha->GetLeaderSoldier(), nullptr);
  ASSERT_EQ(alpha->GetLeaderSoldier()->GetUnit()->faction_hash, kCasevacOrderSampleLevelAllies);
  // The level starts with none listed.
  EXPECT_EQ(casevac.DropCount(), 0);
  EXPECT_EQ(casevac.FindDropAt(alpha, Vector3{0.0f, 0.0f, 0.0f}), nullptr);

  const Vector3 at{-10.0f, 1.0f, -2.0f};
  struct Case {
    const char* what;
    CCasevacDrop drop;
    Vector3 point;
    bool found;
  };
  const Case cases[] = {
      {"at the centre", MakeDrop(kCasevacOrderSampleLevelAllies, at, 3.0f, true), at, true},
      {"inside the radius", MakeDrop(kCasevacOrderSampleLevelAllies, at, 3.0f, true), Vector3{-8.0f, 1.0f, -4.0f}, true},
      {"on the radius", MakeDrop(kCasevacOrderSampleLevelAllies, at, 3.0f, true), Vector3{-7.0f, 1.0f, -2.0f}, true},
      {"outside the radius", MakeDrop(kCasevacOrderSampleLevelAllies, at, 3.0f, true), Vector3{-7.5f, 1.0f, -4.0f}, false},
      {"1.99 above", MakeDrop(kCasevacOrderSampleLevelAllies, at, 3.0f, true), Vector3{-10.0f, 2.99f, -2.0f}, true},
      {"1.99 below", MakeDrop(kCasevacOrderSampleLevelAllies, at, 3.0f, true), Vector3{-10.0f, -0.99f, -2.0f}, true},
      {"2.0 above", MakeDrop(kCasevacOrderSampleLevelAllies, at, 3.0f, true), Vector3{-10.0f, 3.0f, -2.0f}, false},
      {"2.0 below", MakeDrop(kCasevacOrderSampleLevelAllies, at, 3.0f, true), Vector3{-10.0f, -1.0f, -2.0f}, false},
      {"another faction's", MakeDrop(kCasevacOrderSampleLevelAxis, at, 3.0f, true), at, false},
      {"inactive", MakeDrop(kCasevacOrderSampleLevelAllies, at, 3.0f, false), at, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    casevac.ResetLevel();
    casevac.SetUpLevel();
    const int32_t id = casevac.RegisterDrop(c.drop);
    ASSERT_EQ(id, 0);
    const CCasevacDrop* found = casevac.FindDropAt(alpha, c.point);
    EXPECT_EQ(found != nullptr, c.found);
    if (found != nullptr) {
      EXPECT_EQ(found, casevac.FindDrop(static_cast<uint32_t>(id)));
    }
    CAITarget target;
    target.Reset();
    target.point = c.point;
    EXPECT_EQ(CAIManager::Get().IsCasevacDestination(target, alpha), c.found);
  }

  // Several drops: ids in order, the one holding the point answers; none
  // for a null team or while no level runs casualty evacuation.
  casevac.ResetLevel();
  casevac.SetUpLevel();
  EXPECT_EQ(casevac.RegisterDrop(MakeDrop(kCasevacOrderSampleLevelAxis, at, 3.0f, true)), 0);
  EXPECT_EQ(casevac.RegisterDrop(MakeDrop(kCasevacOrderSampleLevelAllies, Vector3{20.0f, 0.0f, 20.0f}, 2.0f, true)), 1);
  EXPECT_EQ(casevac.RegisterDrop(MakeDrop(kCasevacOrderSampleLevelAllies, at, 3.0f, true)), 2);
  ASSERT_NE(casevac.FindDropAt(alpha, at), nullptr);
  EXPECT_EQ(casevac.FindDropAt(alpha, at)->id, 2u);
  EXPECT_EQ(casevac.FindDropAt(nullptr, at), nullptr);
  Vector3 point{0.0f, 0.0f, 0.0f};
  ASSERT_TRUE(casevac.FindDropPoint(kCasevacOrderSampleLevelAllies, &point));
  EXPECT_EQ(point.x, 20.0f);
  EXPECT_EQ(casevac.FindDrop(3), nullptr);
  // The table of drops is bounded: the entries past it are refused.
  for (int i = casevac.DropCount(); i < CCasevacManager::kMaxDrops; ++i)
    EXPECT_GE(casevac.RegisterDrop(MakeDrop(kCasevacOrderSampleLevelAxis, at, 1.0f, true)), 0);
  EXPECT_EQ(casevac.RegisterDrop(MakeDrop(kCasevacOrderSampleLevelAllies, at, 1.0f, true)), -1);
  EXPECT_EQ(casevac.DropCount(), CCasevacManager::kMaxDrops);
  ReturnToShell();
  // The level's end lists none and refuses new ones.
  EXPECT_EQ(casevac.DropCount(), 0);
  EXPECT_EQ(casevac.RegisterDrop(MakeDrop(kCasevacOrderSampleLevelAllies, at, 3.0f, true)), -1);
  Quit();
}

TEST_F(CasevacOrderSampleLevelTest, AMoveRecordAskingForEvacuationQueuesTheTeamsEvacuationAtTheDrop) {
  StartUp();
  EnterGame("outpost");
  CAIManager& ai = CAIManager::Get();
  CAITeam* alpha = ai.FindTeamByName(kCasevacOrderSampleLevelAlpha);
  ASSERT_NE(alpha, nullptr);
  for (int frame = 0; frame < 3; ++frame) Frame(33);
  // The Allies' drop in the south yard, where the order points; an Axis
  // drop there first so the id told apart.
  CCasevacManager& casevac = CCasevacManager::Get();
  ASSERT_EQ(casevac.RegisterDrop(MakeDrop(kCasevacOrderSampleLevelAxis, Vector3{-10.0f, 0.0f, -2.0f}, 4.0f, true)), 0);
  ASSERT_EQ(casevac.RegisterDrop(MakeDrop(kCasevacOrderSampleLevelAllies, Vector3{-10.0f, 0.0f, -2.0f}, 4.0f, true)), 1);
  ASSERT_NO_FATAL_FAILURE(SpendLeaderRounds(alpha, 20));

  const CAIAction* action = SendCasevacMove();
  ASSERT_NE(action, nullptr) << LogText();
  ASSERT_STREQ(action->GetClassName(), "CAITeamCASEVACAction");
  const auto* evacuation = static_cast<const CAITeamCASEVACAction*>(action);
  EXPECT_EQ(evacuation->GetRequest().drop_id, 1u);
  EXPECT_EQ(evacuation->GetRequest().target.point.x, -10.0f);
  EXPECT_EQ(evacuation->GetRequest().target.point.z, -2.0f);
  EXPECT_FALSE(evacuation->GetRequest().local);
  EXPECT_EQ(action->GetOwnerAITeam(), alpha);
  EXPECT_GE(alpha->GetActionChannel(action), 0);
  EXPECT_GT(Logged("move order: queued CAITeamCASEVACAction"), 0u) << LogText();
  ReturnToShell();
  Quit();
}

TEST_F(CasevacOrderSampleLevelTest, WithoutADropThereTheEvacuationIsRefusedAndTheTeamMoves) {
  StartUp();
  EnterGame("outpost");
  CAIManager& ai = CAIManager::Get();
  for (int frame = 0; frame < 3; ++frame) Frame(33);
  // Only a drop away from the destination.
  ASSERT_EQ(CCasevacManager::Get().RegisterDrop(MakeDrop(kCasevacOrderSampleLevelAllies, Vector3{20.0f, 0.0f, 20.0f}, 4.0f, true)), 0);
  const CAIAction* action = SendCasevacMove();
  ASSERT_NE(action, nullptr) << LogText();
  EXPECT_STREQ(action->GetClassName(), "CAITeamMoveFormationAction");
  EXPECT_EQ(Logged("queued CAITeamCASEVACAction"), 0u);

  // The step itself: no drop at the point, or a target naming an object,
  // gives false and queues nothing.
  CAITeam* alpha = ai.FindTeamByName(kCasevacOrderSampleLevelAlpha);
  ASSERT_NE(alpha, nullptr);
  const uint32_t handle = CActorHandle::FromActor(alpha);
  CAITarget target;
  target.Reset();
  target.flags |= kTargetCasevac | kTargetLocal;
  target.point = Vector3{-10.0f, 0.0f, -2.0f};
  EXPECT_FALSE(ai.OrderCasevac(target, handle));
  target.point = Vector3{20.0f, 0.0f, 20.0f};
  target.object = alpha->GetLeaderSoldier()->GetUnit();
  EXPECT_FALSE(ai.OrderCasevac(target, handle));
  // The same target without the object queues a local evacuation (once the
  // team is short of rounds the drop gives).
  // Its point lies in the drop, clear of the yard's corner so that every
  // member finds a free place in the line.
  target.object = nullptr;
  target.point = Vector3{17.5f, 0.0f, 17.5f};
  ASSERT_NO_FATAL_FAILURE(SpendLeaderRounds(alpha, 20));
  CAIActionHandle slot = CAIActionHandle::None();
  target.handle_slot = &slot;
  EXPECT_TRUE(ai.OrderCasevac(target, handle)) << LogText();
  const CAIAction* local = CAIActionManager::Get().Find(slot);
  ASSERT_NE(local, nullptr);
  EXPECT_STREQ(local->GetClassName(), "CAITeamCASEVACAction");
  EXPECT_TRUE(static_cast<const CAITeamCASEVACAction*>(local)->GetRequest().local);
  ReturnToShell();
  Quit();
}

}  // namespace
