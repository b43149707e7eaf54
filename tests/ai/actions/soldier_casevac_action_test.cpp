// The soldier's casualty-evacuation action at a drop: the uses it takes and
// gives back, the busy byte it holds, and what it saves.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/actions/soldier_actions.h"
#include "ai/ai_test_support.h"
#include "core/serial/bit_buffer.h"
#include "rules/rules_services.h"
#include "script/manual_trigger.h"

namespace {

// Checks a soldier's casualty-evacuation action and the drop it uses, with the drop manager set up
// afresh for each test. ListDrop registers an active drop and hands back the manager's own entry,
// so the tests read the use count and busy byte that the action changes. The first test drives the
// drop directly, the second sets an action's fields by hand and finishes it, and the third passes
// the request and the action's fields through bit buffers.
class SoldierCasevacActionTest : public AITest {
 protected:
  // The base fixture comes up before the drop manager's level and TearDown goes in reverse, so the
  // drops are reset while the base fixture still stands.
  void SetUp() override {
    AITest::SetUp();
    CCasevacManager::Get().SetUpLevel();
  }
  void TearDown() override {
    CCasevacManager::Get().ResetLevel();
    AITest::TearDown();
  }
  // A negative id means the registration was refused, so it is tested before the cast to unsigned
  // and becomes null. The pointer comes from FindDrop because the local drop ends with this call.
  CCasevacDrop* ListDrop(uint32_t trigger) {
    CCasevacDrop drop;
    drop.active = 1;
    drop.in_use_trigger = trigger;
    const int32_t id = CCasevacManager::Get().RegisterDrop(drop);
    return id < 0 ? nullptr : CCasevacManager::Get().FindDrop(static_cast<uint32_t>(id));
  }
};

TEST_F(SoldierCasevacActionTest, TheSecondUseOfADropSetsItsTriggerAndEachUseGoesBack) {
  const uint32_t trigger = CrcStringConst("casevac_test_in_use");
  // Made under the same name hash that the drop is given, so the effect of AddUse can be read back
  // by name.
  const CTrigger held = CManualTrigger::Create(false, true, trigger);
  CCasevacDrop* drop = ListDrop(trigger);
  ASSERT_NE(drop, nullptr);
  // Listing counts one; the first soldier's use is the second.
  EXPECT_EQ(drop->uses, 1);
  drop->AddUse();
  bool set = false;
  ASSERT_TRUE(CManualTrigger::GetValueByName(trigger, set));
  EXPECT_TRUE(set);
  EXPECT_EQ(drop->uses, 2);
  // Cleared by hand so that a third use setting it again would show: the count goes from 2 to 3
  // and the trigger must stay false.
  CManualTrigger::SetByName(trigger, false, 0);
  drop->AddUse();
  ASSERT_TRUE(CManualTrigger::GetValueByName(trigger, set));
  EXPECT_FALSE(set);  // only the second use sets it
  const uint32_t id = drop->id;
  // Three uses stand here, one from listing and two added. Two releases leave the listing's own,
  // which keeps the drop findable.
  EXPECT_TRUE(CCasevacManager::Get().ReleaseDrop(id));
  EXPECT_TRUE(CCasevacManager::Get().ReleaseDrop(id));
  ASSERT_NE(CCasevacManager::Get().FindDrop(id), nullptr);  // still listed
}

TEST_F(SoldierCasevacActionTest, EveryFinishThatHoldsTheBusyByteReleasesItAndGivesTheUseBack) {
  struct Case {
    uint32_t phase;
    int result;
  };
  // Walking to the supply, restocking, and finished normally or from
  // outside: the busy byte always goes back with the use.
  const Case cases[] = {{CAISoldierCASEVACAction::kRestock, 0},
                        {CAISoldierCASEVACAction::kRestock, 1},
                        {CAISoldierCASEVACAction::kRestocking, 0},
                        {CAISoldierCASEVACAction::kRestocking, 1},
                        {CAISoldierCASEVACAction::kRestocking, 2}};
  CCasevacDrop* drop = ListDrop(0);
  ASSERT_NE(drop, nullptr);
  CAISoldier& soldier = NewSoldier();
  // The cases share one drop, so each must leave it at one use and not busy, or the next starts
  // from a wrong count.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase << " result " << c.result);
    CAISoldierCASEVACAction* action = static_cast<CAISoldierCASEVACAction*>(CAISoldierCASEVACAction::Create());
    ASSERT_NE(action, nullptr);
    action->InitFromRequest(CAIActionRequest(&soldier));
    action->GetRequest().drop_id = drop->id;
    // Builds by hand the state of a soldier at the supply: uses go from 1 to 2, the byte is set,
    // and both flags tell Finish what it has to return.
    drop->AddUse();
    drop->busy = 1;
    action->use_taken = true;
    action->holds_busy = true;
    action->phase = c.phase;
    action->Finish(c.result);
    EXPECT_EQ(drop->busy, 0);
    EXPECT_EQ(drop->uses, 1);
    CAIActionManager::DestroyAction(action);
  }
  // A soldier that never took the byte leaves another's alone.
  CAISoldierCASEVACAction* waiting = static_cast<CAISoldierCASEVACAction*>(CAISoldierCASEVACAction::Create());
  waiting->InitFromRequest(CAIActionRequest(&soldier));
  waiting->GetRequest().drop_id = drop->id;
  // The byte is set with neither holds_busy nor use_taken on the action, so Finish must leave both
  // the byte and the single use as they are.
  drop->busy = 1;
  waiting->phase = CAISoldierCASEVACAction::kToSupply;
  waiting->Finish(1);
  EXPECT_EQ(drop->busy, 1);
  EXPECT_EQ(drop->uses, 1);
  CAIActionManager::DestroyAction(waiting);
}

TEST_F(SoldierCasevacActionTest, ItsRequestAndFieldsRoundTripAndABadPhaseIsRefused) {
  CAISoldier& soldier = NewSoldier();
  const Vector3 point{3.0f, 0.0f, -2.5f};
  CAISoldierCASEVACActionRequest request(&soldier, 4, &point, 1);
  EXPECT_TRUE(request.keep_point);
  CBitBuffer buffer(4096);
  ASSERT_TRUE(request.Serialize(buffer, 4));
  CAISoldierCASEVACActionRequest read_request;
  // The position counts bits, so it is rounded up to whole bytes: 13 bits give (13 + 7) / 8 = 2.
  CBitBuffer request_reader(buffer.Data(), (buffer.GetPosition() + 7) / 8, false);
  ASSERT_TRUE(read_request.Serialize(request_reader, 5));
  EXPECT_TRUE(read_request.keep_point);
  EXPECT_FALSE(read_request.inert);
  EXPECT_EQ(read_request.destination.z, -2.5f);
  EXPECT_EQ(read_request.run, 1u);
  EXPECT_EQ(read_request.drop_id, 4u);

  CAISoldierCASEVACAction written;
  written.phase = CAISoldierCASEVACAction::kRestocking;
  written.carrying = true;
  written.door_matrix.At(3, 0) = 7.5f;
  written.restock = true;
  written.spare_value = 0xCAFEu;
  written.use_taken = true;
  written.holds_busy = true;
  CBitBuffer own(8192);
  ASSERT_TRUE(written.SerializeOwn(own, 4));
  const uint32_t end = own.GetPosition();
  CAISoldierCASEVACAction read;
  CBitBuffer reader(own.Data(), (end + 7) / 8, false);
  ASSERT_TRUE(read.SerializeOwn(reader, 5));
  // Ending on the same bit shows that the reading pass takes exactly as much as the writing pass
  // put down.
  EXPECT_EQ(reader.GetPosition(), end);
  EXPECT_EQ(read.phase, CAISoldierCASEVACAction::kRestocking);
  EXPECT_TRUE(read.carrying);
  EXPECT_EQ(read.door_matrix.At(3, 0), 7.5f);
  EXPECT_EQ(read.spare_value, 0xCAFEu);
  EXPECT_TRUE(read.use_taken);
  EXPECT_TRUE(read.holds_busy);
  // Writing does not check the phase, so 8 goes into the buffer. The reading pass must refuse it
  // and leave the phase at kWalk.
  written.phase = 8;
  CBitBuffer bad(8192);
  ASSERT_TRUE(written.SerializeOwn(bad, 4));
  CAISoldierCASEVACAction refused;
  CBitBuffer bad_reader(bad.Data(), (bad.GetPosition() + 7) / 8, false);
  EXPECT_FALSE(refused.SerializeOwn(bad_reader, 5));
  EXPECT_EQ(refused.phase, CAISoldierCASEVACAction::kWalk);
}

}  // namespace
