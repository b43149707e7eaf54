// The pickup kind and what it waits on: the action trigger is true once its
// action has finished or is gone; the pickup action refuses a soldier who is
// not down and a drop takes the one the carrier holds; the behaviour reads its keys, waits for its
// target's soldier, and chains its steps on the actions it queues.
#include "script/actions/npc_pickup.h"

#include <gtest/gtest.h>

#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_actions.h"
#include "ai/ai_soldier.h"
#include "core/serial/bit_buffer.h"
#include "npc/unit_script_test_support.h"
#include "script/action_trigger.h"

namespace {

class NPCPickupTest : public UnitScriptTest {
 protected:
  void SetUp() override {
    UnitScriptTest::SetUp();
    ASSERT_TRUE(CAIActionManager::Get().ResetForLevel());
  }
  void TearDown() override {
    CAIActionManager::Get().Teardown();
    UnitScriptTest::TearDown();
  }
  static CAISoldier* SoldierOf(CCore* core) { return dynamic_cast<CAISoldier*>(core->GetAIActor()); }
  static CAIActionHandle QueuePickup(CCore* carrier, CGameObject* object, uint32_t mode) {
    CAISoldierPickupActionRequest request(carrier->GetAIActor());
    request.object = object;
    request.mode = mode;
    return CAISoldierPickupAction::Queue(request);
  }
  // The pending callbacks of the script that wait on an action trigger.
  static int ActionWaits(const CScript* script) {
    int count = 0;
    for (const CPendingCallback* pending : CScriptManager::Get().PendingCallbacks())
      if (pending->bound.IsBoundTo(script) && pending->trigger != nullptr &&
          pending->trigger->GetType() == CActionTrigger::kTypeHash)
        ++count;
    return count;
  }
};

TEST_F(NPCPickupTest, APickupOfASoldierNotDownIsRefusedAndTheTriggerSeesADropEnd) {
  CCore* carrier = AddUnit("carrier");
  CCore* wounded = AddUnit("wounded");
  // The wounded soldier is not down: nobody lifts him.
  EXPECT_TRUE(QueuePickup(carrier, wounded->GetAIActor()->GetUnit(), 0).IsNone());
  EXPECT_EQ(SoldierOf(wounded)->flag_a & kSoldierCarried, 0u);

  // A carrier holding him puts him down: the drop takes the one he carries.
  SoldierOf(carrier)->SetCarriedUnit(wounded->GetAIActor()->GetUnit());
  ASSERT_TRUE(SoldierOf(carrier)->IsCarrying());
  const CAIActionHandle down = QueuePickup(carrier, nullptr, 1);
  ASSERT_FALSE(down.IsNone());
  CAIAction* action = CAIActionManager::Get().Find(down);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(static_cast<CAISoldierPickupAction*>(action)->GetRequest().object, wounded->GetAIActor()->GetUnit());
  EXPECT_EQ(static_cast<CAISoldierPickupAction*>(action)->phase, CAISoldierPickupAction::kPhaseDrop);
  CTrigger done = CActionTrigger::Create(down);
  EXPECT_FALSE(done.Get()->Evaluate(0.0f));
  EXPECT_TRUE(action->Finish(kFinishNormal));
  EXPECT_TRUE(done.Get()->Evaluate(0.0f));
  const CAIActionHandle up = down;

  // No action, a stale id, and a reset trigger are all true; the handle is
  // saved in the values pass.
  EXPECT_TRUE(CActionTrigger::Create(CAIActionHandle::None()).Get()->Evaluate(0.0f));
  EXPECT_TRUE(CActionTrigger::Create(CAIActionHandle{down.slot, down.id + 100}).Get()->Evaluate(0.0f));
  CBitBuffer buffer(64);
  static_cast<CActionTrigger*>(done.Get())->Serialize(buffer, 4);
  ASSERT_TRUE(buffer.SetPosition(0));
  CExpression* read = CActionTrigger::CreateForLoad(buffer);
  CTrigger held(read);
  read->Serialize(buffer, 5);
  EXPECT_EQ(static_cast<CActionTrigger*>(read)->Handle(), up);
  static_cast<CActionTrigger*>(read)->Reset();
  EXPECT_EQ(static_cast<CActionTrigger*>(read)->Handle().id, 0u);
}

TEST_F(NPCPickupTest, TheKindReadsItsFlagsAndWaitsForItsTargetsSoldier) {
  struct Case {
    const char* pickup;
    const char* drop;
    bool picks;
    bool drops;
  };
  for (const Case& c :
       {Case{"1", "1", true, true}, Case{"2", "1abc", false, true}, Case{"0", "0", false, false}}) {
    auto* pickup = LoadBehaviourRecord<CNPCPickup>(
        "[CPickupDescriptor]", "flags",
        {std::string("Pickup = ") + c.pickup, std::string("Drop = ") + c.drop});
    ASSERT_NE(pickup, nullptr);
    EXPECT_EQ(pickup->Picks(), c.picks) << c.pickup;
    EXPECT_EQ(pickup->Drops(), c.drops) << c.drop;
  }

  CCore* carrier = AddUnit("carrier");
  CCore* wounded = AddUnit("wounded");
  auto* lost = LoadBehaviourRecord<CNPCPickup>("[CPickupDescriptor]", "lost",
                                               {"Unit = carrier", "Pickup = 1", "Target = nobody"});
  ASSERT_NE(lost, nullptr);
  // A target that names no script ends the chain.
  EXPECT_FALSE(lost->OnPickup());
  EXPECT_EQ(ActionWaits(lost), 0);

  auto* carry = LoadBehaviourRecord<CNPCPickup>(
      "[CPickupDescriptor]", "carry",
      {"Unit = carrier", "Pickup = 1", "Target = wounded", "Drop = 1", "Location = nowhere"});
  ASSERT_NE(carry, nullptr);
  EXPECT_EQ(carry->Target(), CrcStringConst("wounded"));
  EXPECT_EQ(carry->UnitCore(), carrier);
  // The target's soldier is not down: the pickup is refused and asked for
  // again while the unit idles; nothing waits on an action.
  EXPECT_TRUE(carry->OnPickup());
  EXPECT_EQ(ActionWaits(carry), 0);
  // A location that names no point stops after the pickup.
  EXPECT_FALSE(carry->OnMoveToDrop());
  // A carrier who carries nobody has nothing to drop and asks again.
  EXPECT_TRUE(carry->OnDrop());
  EXPECT_EQ(ActionWaits(carry), 0);
  // Carrying the wounded, the drop is queued and waits on its own action.
  SoldierOf(carrier)->SetCarriedUnit(wounded->GetAIActor()->GetUnit());
  EXPECT_FALSE(carry->OnDrop());
  EXPECT_EQ(ActionWaits(carry), 1);
}

}  // namespace
