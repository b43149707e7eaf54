// The medic script: its post at a casualty-evacuation drop, the walk back to
// it, the idle call, the evacuation action on a delivered casualty (at once
// or on resume) and its saved post.
#include <gtest/gtest.h>

#include "ai/actions/ai_action_manager.h"

#include "core/serial/bit_buffer.h"
#include "rules/rules_services.h"
#include "script/npc/medic_script.h"
#include "script/npc/unit_script_test_support.h"

namespace {

class MedicScriptTest : public UnitScriptTest {
 protected:
  void SetUp() override {
    UnitScriptTest::SetUp();
    CAIActionManager::Get().ResetForLevel();
    CCasevacManager::Get().SetUpLevel();
    CCasevacDrop drop;
    drop.active = 1;
    drop.evacuates = 1;
    drop.radius = 3.0f;
    drop_ = CCasevacManager::Get().RegisterDrop(drop);
  }
  void TearDown() override {
    CCasevacManager::Get().ResetLevel();
    CAIActionManager::Get().Teardown();
    UnitScriptTest::TearDown();
  }
  CMedicScript* Medic(const char* name = "medic") {
    CCore* core = AddUnit(name, "CMedicScript", 3);
    core->ai_actor->core = core;
    auto* script = dynamic_cast<CMedicScript*>(core->script);
    if (script == nullptr) return nullptr;
    script->SetEnabled(true);
    script->SetControlMode(kControlOwnAI);
    // Its own AI resumes into state 0 (its resume state); given back by a
    // behaviour it idles.
    if (script->State().state != kCivNone) return nullptr;
    script->HandleReaction(nullptr);
    return script;
  }
  static int PendingCount(const CMedicScript* script, uint32_t hash) {
    int count = 0;
    for (const CPendingCallback* record = CScriptManager::Get().NextPendingCallbackOf(nullptr, script);
         record != nullptr; record = CScriptManager::Get().NextPendingCallbackOf(record, script))
      if (record->cancelled == 0 && record->bound.GetHash() == hash) ++count;
    return count;
  }
  int32_t drop_ = -1;
};

TEST_F(MedicScriptTest, AMedicWithoutAPostIdlesWhereItStandsAndNeverCalls) {
  CMedicScript* medic = Medic();
  ASSERT_NE(medic, nullptr);
  EXPECT_STREQ(medic->GetClassName(), "CMedicScript");
  EXPECT_EQ(medic->GetClassIndex(), 6);
  EXPECT_EQ(medic->AsMedicScript(), medic);
  EXPECT_EQ(medic->State().state, kCivIdle);
  EXPECT_EQ(medic->PostIndex(), -1);
  EXPECT_EQ(PendingCount(medic, CMedicScript::kOnIdleVOCallback), 0);
  // Idle: no gunfire reaction, the grenade one stays.
  EXPECT_EQ(PendingCount(medic, CCivilianScript::kOnShootingStartedCallback), 0);
  EXPECT_EQ(PendingCount(medic, CCivilianScript::kOnGrenadeCallback), 1);
  EXPECT_FALSE(medic->OnNearDowned());
  EXPECT_EQ(medic->State().state, kCivIdle) << "a medic does not mourn";
}

TEST_F(MedicScriptTest, AtItsPostWithinATenthElseItWalksBackFirst) {
  struct Case {
    float offset;
    int32_t state;
  };
  const Case cases[] = {{0.05f, kCivIdle}, {0.2f, kCivMove}};
  for (const Case& c : cases) {
    CMedicScript* medic = Medic(c.offset < 0.1f ? "near" : "far");
    const Vector3 post{c.offset, 0.0f, 0.0f};
    const Vector3 facing{1.0f, 0.0f, 0.0f};
    medic->SetPost(drop_, &post, &facing);
    EXPECT_EQ(medic->State().state, c.state) << c.offset;
    EXPECT_EQ(PendingCount(medic, CMedicScript::kOnIdleVOCallback), c.state == kCivIdle ? 1 : 0) << c.offset;
  }
  // No position or direction given: where it stands, what it looks at.
  CMedicScript* here = Medic("here");
  here->SetPost(drop_, nullptr, nullptr);
  EXPECT_FLOAT_EQ(here->PostPosition().x, here->GetPosition().x);
  EXPECT_FLOAT_EQ(here->PostFacing().z, here->GetLookDirection().z);
  EXPECT_EQ(here->State().state, kCivIdle);
}

TEST_F(MedicScriptTest, ACasualtyStartsTheEvacuationFromIdleAtOnceAndOtherwiseOnResume) {
  CMedicScript* medic = Medic();
  medic->SetPost(drop_, nullptr, nullptr);
  ASSERT_EQ(PendingCount(medic, CMedicScript::kOnIdleVOCallback), 1);
  medic->StartCasevac();
  EXPECT_EQ(medic->State().state, kMedicCasevac);
  EXPECT_EQ(PendingCount(medic, CMedicScript::kOnIdleVOCallback), 0) << "leaving idle ends the call loop";
  EXPECT_EQ(PendingCount(medic, CCivilianScript::kOnIdleCallback), 1);
  EXPECT_EQ(CCasevacManager::Get().FindDrop(static_cast<uint32_t>(drop_))->medic_assigned, 1);
  // The action's end: back to idle (the resume record names none), one loop.
  medic->OnIdle();
  EXPECT_EQ(medic->State().state, kCivIdle);
  EXPECT_EQ(PendingCount(medic, CMedicScript::kOnIdleVOCallback), 1);
  EXPECT_EQ(PendingCount(medic, CCivilianScript::kOnIdleCallback), 0);
  // Walking back to its post: the casualty waits in the resume record.
  const Vector3 far{0.2f, 0.0f, 0.0f};
  medic->SetPost(drop_, &far, nullptr);
  ASSERT_EQ(medic->State().state, kCivMove);
  medic->StartCasevac();
  EXPECT_EQ(medic->State().state, kCivMove);
  EXPECT_EQ(medic->Resume().state, kMedicCasevac);
  medic->OnMoveDone();
  EXPECT_EQ(medic->State().state, kMedicCasevac);
  // The manager's hand-over reaches the medic's script: still off his
  // post after the action, he takes the casualty when he is back.
  medic->OnIdle();
  ASSERT_EQ(medic->State().state, kCivMove);
  EXPECT_TRUE(CMedicScript::QueueEvacuation(medic->Soldier(), static_cast<uint32_t>(drop_)));
  EXPECT_EQ(medic->Resume().state, kMedicCasevac);
}

TEST_F(MedicScriptTest, TheSavedPostCarriesItsVectorsOnlyWhenThereIsOne) {
  CMedicScript* without = Medic("without");
  CMedicScript* with = Medic("with");
  // Both stand at their posts (idle): the shares differ by the post alone.
  const Vector3 post{0.0f, 0.0f, 0.0f};
  const Vector3 facing{0.0f, 0.0f, -1.0f};
  with->SetPost(drop_, &post, &facing);
  ASSERT_EQ(with->State().state, without->State().state);
  CBitBuffer a(512);
  CBitBuffer b(512);
  without->Serialize(a, 4);
  with->Serialize(b, 4);
  EXPECT_EQ(b.GetPosition() - a.GetPosition(), 6u * 32u);
  CMedicScript* copy = Medic("copy");
  b.SetPosition(0);
  copy->Serialize(b, 5);
  EXPECT_FALSE(TakeScriptLoadFault());
  EXPECT_EQ(copy->PostIndex(), drop_);
  EXPECT_FLOAT_EQ(copy->PostPosition().z, 0.0f);
  EXPECT_FLOAT_EQ(copy->PostFacing().z, -1.0f);
}

}  // namespace
