// The civilian script in an idle group: the idle step's choices, the wander
// tries and their draws, the conversation's joining for one, two and three
// members, speaking without a conversation, leaving one, and the phone
// call's clip sequence and draws.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/ai_actor.h"
#include "core/time/game_random.h"
#include "script/actions/civ_behaviour.h"
#include "script/npc/civilian_script.h"
#include "script/npc/unit_script_test_support.h"
#include "core/debug/log_capture.h"

namespace {

// Drives civilian scripts through the states of an idle group and checks state, pending callbacks,
// walk orders and random draws. A civilian joins through HandleReaction, is put into a state by
// one of the Enter methods, and OnIdleBehavior takes him back to group idle. Draws are checked
// with a second generator on the same seed: after replaying the expected draws, both must hold the
// same state, so an extra, missing or differently placed draw shows up. Tests release the units
// and then the group once they are done with it.
class CivilianIdleGroupTest : public UnitScriptTest {
 protected:
  void SetUp() override {
    UnitScriptTest::SetUp();
    CAIActionManager::Get().ResetForLevel();
  }
  void TearDown() override {
    CAIActionManager::Get().Teardown();
    UnitScriptTest::TearDown();
  }
  // A civilian under its own AI at the point.
  CCivilianScript* Civilian(const char* name, const Vector3& at) {
    CCore* core = AddUnit(name, "CCivilianScript", 3);
    // The actor is tied to its core by hand, before the script is enabled and handed to its own
    // AI.
    core->ai_actor->core = core;
    units_.back()->SetPosition(at);
    // A script of another class gives null here, and the helper hands that null on. Callers use
    // the result unchecked, so a wrong class name stops the test at its first use.
    auto* script = dynamic_cast<CCivilianScript*>(core->script);
    if (script == nullptr) return nullptr;
    script->SetEnabled(true);
    script->SetControlMode(kControlOwnAI);
    return script;
  }
  static bool Pending(const CCivilianScript* script, uint32_t hash) {
    return CScriptManager::Get().FindPendingCallback(script, CScriptManager::FindCallback(hash), false) != nullptr;
  }
  // The walk the civilian's actor was given last, or null.
  static const CAISoldierPathActionRequest* Walk(const CCivilianScript* script) {
    // Looks only at the action at the head of each of the actor's lists. If several heads are
    // soldier paths, the one in the highest list wins, because later finds overwrite earlier ones.
    // The pointer refers to the request inside the running action, so read it before the action
    // can end.
    const CAIActor* actor = script->GetActor();
    const CAISoldierPathActionRequest* found = nullptr;
    for (int list = 0; list < CAIActor::kListCount && actor != nullptr; ++list) {
      auto* path = dynamic_cast<CAISoldierPathAction*>(CAIActionManager::Get().Find(actor->GetListHead(list)));
      if (path != nullptr) found = &path->GetRequest();
    }
    return found;
  }
  // Builds the record that asks for a talk with the partner within the given group. The partner
  // may be null, which gives a civilian in the converse state with nobody to talk to.
  static CCivilianStateRecord Talk(CCore* partner, CCivBehavior* behaviour) {
    CCivilianStateRecord record;
    record.state = kCivConverse;
    record.core = partner;
    record.behavior = behaviour;
    return record;
  }
  static CRandom& Scripts() { return CGameRandom::Get().Generator(CGameRandom::kScripts); }
};

// Each round builds a fresh group and walks one conversation from its start to its removal. The
// starter asks first, a partner in group idle is pulled in by that same call, and a third civilian
// then asks to join the starter's talk.
TEST_F(CivilianIdleGroupTest, AConversationIsStartedJoinedByThePartnerAndLeftFullToAThird) {
  struct Case {
    const char* what;
    bool partner_in_group;  // the partner is in group idle and gets pulled in
    int third;              // a third civilian asks to join afterwards
    size_t members;
  };
  const Case cases[] = {
      {"one: the partner is not in the group", false, 0, 1},
      {"two: the partner walks up", true, 0, 2},
      {"three: a third finds the talk full", true, 1, 2},
  };
  int round = 0;
  for (const Case& c : cases) {
    // The round number goes into each name, as in a0, b0, a1 and b1, so that units and groups of
    // different rounds do not share one.
    const std::string tag = std::to_string(round++);
    auto* idle = NewBehaviour<CCivIdle>(("square" + tag).c_str());
    CCivilianScript* a = Civilian(("a" + tag).c_str(), Vector3{0.0f, 0.0f, 0.0f});
    // The partner stands 10 away along x and 0.5 higher than the starter, so the checks below can
    // tell whose height the walk takes.
    CCivilianScript* b = Civilian(("b" + tag).c_str(), Vector3{10.0f, 0.5f, 0.0f});
    ASSERT_TRUE(a->HandleReaction(idle));
    if (c.partner_in_group) {
      ASSERT_TRUE(b->HandleReaction(idle));
    }
    a->EnterConverse(Talk(b->Core(), idle));
    EXPECT_EQ(a->State().state, kCivConverse) << c.what;
    CCivConversationRecord* talk = idle->FindConversation(a->Core());
    ASSERT_NE(talk, nullptr) << c.what;
    // The starter turns on the spot towards the middle.
    const CAISoldierPathActionRequest* turn = Walk(a);
    ASSERT_NE(turn, nullptr) << c.what;
    // The destination is the starter's own x of 0, so he does not travel; the facing of (1, 0)
    // points along x to the partner's side.
    EXPECT_FLOAT_EQ(turn->destination.x, 0.0f) << c.what;
    EXPECT_FLOAT_EQ(turn->facing.x, 1.0f) << c.what;
    EXPECT_FLOAT_EQ(turn->facing.z, 0.0f) << c.what;
    EXPECT_TRUE(Pending(a, CCivilianScript::kOnSpeakCallback)) << c.what;
    EXPECT_TRUE(Pending(a, CCivilianScript::kOnIdleBehaviorCallback)) << c.what;
    if (c.partner_in_group) {
      // The one pulled in walks to 2.0 short of the starter, at its own height.
      EXPECT_EQ(b->State().state, kCivConverse) << c.what;
      const CAISoldierPathActionRequest* walk = Walk(b);
      ASSERT_NE(walk, nullptr) << c.what;
      // From x = 10 towards the starter at x = 0, stopping 2.0 short gives x = 2, with the facing
      // turned back along x to -1.
      EXPECT_FLOAT_EQ(walk->destination.x, 2.0f) << c.what;
      EXPECT_FLOAT_EQ(walk->destination.y, 0.5f) << c.what;
      EXPECT_FLOAT_EQ(walk->facing.x, -1.0f) << c.what;
      EXPECT_EQ(idle->FindConversation(b->Core()), talk) << c.what;
    } else {
      EXPECT_NE(b->State().state, kCivConverse) << c.what;
    }
    if (c.third != 0) {
      CCivilianScript* third = Civilian(("c" + tag).c_str(), Vector3{0.0f, 0.0f, 6.0f});
      ASSERT_TRUE(third->HandleReaction(idle));
      third->EnterConverse(Talk(a->Core(), idle));
      EXPECT_EQ(third->State().state, kCivConverse) << c.what;
      // The third civilian's state changes to converse even though the talk has no room, so the
      // state alone does not tell whether he is a member; the missing walk and the missing record
      // do.
      EXPECT_EQ(Walk(third), nullptr) << "a full talk: no move";
      EXPECT_EQ(idle->FindConversation(third->Core()), nullptr);
      // Speaking without a conversation of its own: back to the group.
      third->OnSpeak();
      EXPECT_EQ(third->State().state, kCivGroupIdle) << c.what;
      EXPECT_EQ(third->PrevState(), kCivConverse);
    }
    // The record is read before anyone leaves, since the group holds no conversation once the last
    // member has gone.
    EXPECT_EQ(talk->members.size(), c.members) << c.what;
    // Leaving takes the civilian out of the record; the last one ends it.
    a->OnIdleBehavior();
    EXPECT_EQ(a->State().state, kCivGroupIdle) << c.what;
    EXPECT_EQ(idle->FindConversation(a->Core()), nullptr) << c.what;
    if (c.partner_in_group) {
      // With two members the talk outlives the starter, and only the partner's own idle step
      // empties the list. With one member the starter's leaving is already enough.
      ASSERT_EQ(idle->ConversationGroups().size(), 1u) << c.what;
      b->OnIdleBehavior();
    }
    EXPECT_TRUE(idle->ConversationGroups().empty()) << c.what;
    idle->ReleaseUnits();
    idle->ReleaseFromGroup();
  }
}

TEST_F(CivilianIdleGroupTest, AFailedWanderDrawsTwicePerTryAndRetriesAroundTheFirstPointAtItsHeight) {
  auto* idle = NewBehaviour<CCivIdle>("square");
  const Vector3 first{20.0f, 1.5f, -7.0f};
  CCivilianScript* civ = Civilian("civ", Vector3{0.0f, 0.0f, 0.0f});
  ASSERT_TRUE(civ->HandleReaction(idle));
  // Where no navigation data is, no place is free: all five tries fail. The
  // group has no points of its own, so the first candidate is the point
  // the civilian's state holds (where it last hid).
  for (uint32_t seed : {7u, 1234567u, 0xCAFEF00Du}) {
    // Hiding is the way to plant a known point: EnterHide stores it, and the idle step that
    // follows returns to group idle without changing it.
    CCivilianStateRecord hide = civ->State();
    hide.point = first;
    civ->EnterHide(hide);
    civ->OnIdleBehavior();
    ASSERT_EQ(civ->State().state, kCivGroupIdle);
    ASSERT_FLOAT_EQ(civ->State().point.x, first.x);
    Scripts().SetState(seed);
    // Starts from the same seed as the scripts' generator and replays what Wander should draw.
    CRandom expect(seed);
    civ->Wander(*idle);
    Vector3 last = first;
    for (int tried = 0; tried < CCivilianScript::kWanderTries; ++tried) {
      // The radius is drawn before the angle, and swapping the two would give other points. A draw
      // of 0 gives radius 1 and 0.5 gives 2.5, so the distance stays between 1 and 4. Each try is
      // laid around the first point, not around the previous try, so failures do not drift away
      // from it.
      const float r = expect.NextFloat();
      const float s = expect.NextFloat();
      const float radius = 3.0f * r + 1.0f;
      last = Vector3{first.x + std::cos(6.2831855f * s) * radius, first.y,
                     first.z + std::sin(6.2831855f * s) * radius};
    }
    EXPECT_EQ(Scripts().GetState(), expect.GetState()) << "ten draws, none for the path";
    // Only the last failed try remains in the state, at the height of the first point.
    EXPECT_FLOAT_EQ(civ->State().point.x, last.x) << seed;
    EXPECT_FLOAT_EQ(civ->State().point.y, first.y) << seed;
    EXPECT_FLOAT_EQ(civ->State().point.z, last.z) << seed;
    const float dx = civ->State().point.x - first.x;
    const float dz = civ->State().point.z - first.z;
    const float away = std::sqrt(dx * dx + dz * dz);
    // The bounds 1 and 4 are widened by 0.001 for float rounding in the sine, cosine and square
    // root.
    EXPECT_GE(away, 0.999f) << seed;
    EXPECT_LE(away, 4.001f) << seed;
    // A failed wander still schedules the next idle step; without it the civilian would get no
    // further choice.
    EXPECT_TRUE(Pending(civ, CCivilianScript::kOnIdleBehaviorCallback));
  }
  idle->ReleaseUnits();
  idle->ReleaseFromGroup();
}

// Checks a call from its start through one pass of its loop to its end, once for each pair of
// event and dial draws.
TEST_F(CivilianIdleGroupTest, APhoneCallPlaysItsSequenceByTheDrawsAndEndsWithTheIdleStep) {
  auto* idle = NewBehaviour<CCivIdle>("square");
  CCivilianScript* civ = Civilian("civ", Vector3{0.0f, 0.0f, 0.0f});
  ASSERT_TRUE(civ->HandleReaction(idle));
  // Find seeds whose first draw below 2 gives each event, and whose second
  // gives each dial choice.
  struct Case {
    uint32_t event_draw;
    uint32_t dial_draw;
  };
  const Case cases[] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
  for (const Case& c : cases) {
    uint32_t seed = 1;
    for (;; ++seed) {
      // The probe is a generator of its own, so trying seeds leaves the scripts' generator alone
      // until the chosen seed is set.
      CRandom probe(seed);
      if (probe.NextBelow(2) == c.event_draw && probe.NextBelow(2) == c.dial_draw) break;
    }
    Scripts().SetState(seed);
    CRandom expect(seed);
    expect.NextBelow(2);
    expect.NextBelow(2);
    const float r = expect.NextFloat();
    // Capturing starts before the call does, so the same log holds the opening clips and, further
    // down, the idle clip that ends the call.
    LogCapture log;
    civ->EnterCellPhone(civ->State());
    ASSERT_EQ(civ->State().state, kCivCellPhone) << seed;
    EXPECT_EQ(Scripts().GetState(), expect.GetState()) << "event, dial and call length: three draws";
    const std::string all = log.Joined();
    const std::string to_phone = c.event_draw == 1 ? "plays Civ_retrieve_to_cell1" : "plays Civ_retrieve_to_cell2";
    EXPECT_NE(all.find(c.event_draw == 1 ? "(EVENT_Cell)" : "(EVENT_Cell2)"), std::string::npos) << all;
    EXPECT_NE(all.find("plays civ_retrieve_cell"), std::string::npos) << all;
    // The dial clip depends on the second draw alone. With draws {1, 0} the log has EVENT_Cell and
    // Civ_retrieve_to_cell1 but no dial clip; with {0, 1} it has EVENT_Cell2, the dial clip and
    // Civ_retrieve_to_cell2.
    EXPECT_EQ(all.find("plays Civ_dial_cell") != std::string::npos, c.dial_draw == 1) << all;
    EXPECT_NE(all.find(to_phone), std::string::npos) << all;
    const uint32_t loop = c.event_draw == 1 ? CCivilianScript::kOnIdleCellCallback : CCivilianScript::kOnIdleCell2Callback;
    EXPECT_TRUE(Pending(civ, loop));
    EXPECT_TRUE(Pending(civ, CCivilianScript::kOnIdleBehaviorCallback));
    EXPECT_GE((r + 1.0f) * CCivilianScript::kCallSeconds, 15.0f);
    // The loop: one clip (two draws for the second call) and the next loop.
    const uint32_t before = Scripts().GetState();
    CRandom loop_expect(before);
    if (c.event_draw == 1) {
      civ->OnIdleCell();
    } else {
      // The second call's loop makes its choice of two before the float that both loops draw last,
      // so the replay has to keep that order.
      loop_expect.NextBelow(2);
      civ->OnIdleCell2();
    }
    loop_expect.NextFloat();
    EXPECT_EQ(Scripts().GetState(), loop_expect.GetState());
    // The call's end: back to group idle, the call's callbacks gone.
    civ->OnIdleBehavior();
    EXPECT_EQ(civ->PrevState(), kCivCellPhone);
    EXPECT_FALSE(Pending(civ, loop));
    EXPECT_FALSE(Pending(civ, CCivilianScript::kOnStartCellCallback));
    EXPECT_FALSE(Pending(civ, CCivilianScript::kOnStartCell2Callback));
    EXPECT_NE(log.Joined().find("plays IDLE_STD"), std::string::npos);
    EXPECT_EQ(civ->SharedEvent().id, -1);
    // The next case begins its call from group idle, so a civilian who ended up in another state
    // is taken into the group again.
    if (civ->State().state != kCivGroupIdle) civ->HandleReaction(idle);
  }
  idle->ReleaseUnits();
  idle->ReleaseFromGroup();
}

TEST_F(CivilianIdleGroupTest, TheIdleStepFromHidingFleeingTalkingOrPhoningReturnsToGroupIdle) {
  auto* idle = NewBehaviour<CCivIdle>("square");
  // Gives the group a place to flee to before the flee case runs.
  idle->AddFleePoint(CCivPlacePoint{Vector3{30.0f, 0.0f, 0.0f}, Vector3{1.0f, 0.0f, 0.0f}});
  CCivilianScript* civ = Civilian("civ", Vector3{0.0f, 0.0f, 0.0f});
  ASSERT_TRUE(civ->HandleReaction(idle));
  struct Case {
    int32_t from;
  };
  for (const Case c : {Case{kCivHide}, Case{kCivFlee}, Case{kCivConverse}, Case{kCivCellPhone}}) {
    CCivilianStateRecord record = civ->State();
    record.state = c.from;
    if (c.from == kCivHide) civ->EnterHide(record);
    if (c.from == kCivFlee) civ->EnterFlee(record);
    // The talk gets a record of its own with no partner, while the other states reuse the
    // civilian's current record, which already carries the group.
    if (c.from == kCivConverse) civ->EnterConverse(Talk(nullptr, idle));
    if (c.from == kCivCellPhone) civ->EnterCellPhone(record);
    // Makes sure the state was really entered; otherwise a civilian who had stayed in group idle
    // would pass the state check after the idle step.
    ASSERT_EQ(civ->State().state, c.from);
    civ->OnIdleBehavior();
    EXPECT_EQ(civ->State().state, kCivGroupIdle) << c.from;
    EXPECT_EQ(civ->State().behavior, idle) << c.from;
    EXPECT_EQ(civ->PrevState(), c.from);
  }
  idle->ReleaseUnits();
  idle->ReleaseFromGroup();
}

}  // namespace
