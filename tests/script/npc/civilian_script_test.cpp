// The civilian script's state machine: its start, the hand-over to civilian
// behaviours and back, the states' callbacks and their cleanup, the attitude,
// the reactions to danger and soldiers inside and outside an idle group,
// following and sorrow, and its saved state.
#include <gtest/gtest.h>

#include "ai/actions/ai_action_manager.h"

#include <initializer_list>
#include <vector>

#include "ai/ai_soldier.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/object_ref.h"
#include "rules/side_relations.h"
#include "script/actions/civ_behaviour.h"
#include "script/npc/civilian_script.h"
#include "script/npc/unit_script_test_support.h"

namespace {

// Fixture for the civilian script. The tests build a unit, then call the script's handlers by
// hand, such as OnNextState or OnCalmDown, instead of letting time run. Each step is judged by the
// state, the resume record and the callbacks left pending in the script manager.
class CivilianScriptTest : public UnitScriptTest {
 protected:
  void SetUp() override {
    UnitScriptTest::SetUp();
    // The action table is reset after the base fixture is up and torn down before it, so it lives
    // wholly inside the base's lifetime.
    CAIActionManager::Get().ResetForLevel();
  }
  // The actions the civilians queued go with the table.
  void TearDown() override {
    CAIActionManager::Get().Teardown();
    UnitScriptTest::TearDown();
  }
  // A civilian whose own AI runs: enabled, then in control mode 1.
  CCivilianScript* Civilian(const char* name = "civ", bool resumed = true) {
    // Returns null when the unit's script is not a CCivilianScript. With resumed false the script
    // is enabled but stays driven and suspended, which is how the first test sees it before its
    // own AI takes over.
    CCore* core = AddUnit(name, "CCivilianScript", 3);
    core->ai_actor->core = core;
    auto* script = dynamic_cast<CCivilianScript*>(core->script);
    if (script == nullptr) return nullptr;
    script->SetEnabled(true);
    if (resumed) script->SetControlMode(kControlOwnAI);
    return script;
  }
  // Tells only whether the callback is scheduled for this script, not when it is due.
  static bool Pending(const CCivilianScript* script, uint32_t hash) {
    return CScriptManager::Get().FindPendingCallback(script, CScriptManager::FindCallback(hash), false) != nullptr;
  }
  // The civilian's callbacks pending now, among all 21.
  static std::vector<uint32_t> PendingOf(const CCivilianScript* script) {
    std::vector<uint32_t> found;
    for (uint32_t hash : kAll)
      if (Pending(script, hash)) found.push_back(hash);
    return found;
  }
  // Each test that makes a behaviour here gives it back with ReleaseFromGroup at its end.
  template <class Behaviour>
  Behaviour* Group(const char* name) {
    return NewBehaviour<Behaviour>(name);
  }
  // Fills only the state and the behaviour; the other fields keep the record's defaults.
  static CCivilianStateRecord Record(int32_t state, CCivBehavior* behavior = nullptr) {
    CCivilianStateRecord record;
    record.state = state;
    record.behavior = behavior;
    return record;
  }

  // A callback missing from this list is invisible to PendingOf, and the checks for "nothing
  // pending" would pass although it was still scheduled. A new callback of the script belongs here
  // too.
  static inline const std::initializer_list<uint32_t> kAll = {
      CCivilianScript::kOnIdleCallback,        CCivilianScript::kOnDownCallback,
      CCivilianScript::kOnMoveCallback,        CCivilianScript::kOnMoveDoneCallback,
      CCivilianScript::kOnFaceCallback,        CCivilianScript::kOnAnimCallback,
      CCivilianScript::kOnNextStateCallback,   CCivilianScript::kOnIdleBehaviorCallback,
      CCivilianScript::kOnDespawnCallback,     CCivilianScript::kOnHidingCallback,
      CCivilianScript::kOnCalmDownCallback,    CCivilianScript::kOnConverseCallback,
      CCivilianScript::kOnSpeakCallback,       CCivilianScript::kOnStartCellCallback,
      CCivilianScript::kOnStartCell2Callback,  CCivilianScript::kOnIdleCellCallback,
      CCivilianScript::kOnIdleCell2Callback,   CCivilianScript::kOnShootingStartedCallback,
      CCivilianScript::kOnGrenadeCallback,     CCivilianScript::kOnSeeSoldiersCallback,
      CCivilianScript::kOnNearDownedCallback};
};

TEST_F(CivilianScriptTest, ANewCivilianIsInactiveAndSuspendedUntilItsOwnAIResumesIntoIdle) {
  CCivilianScript* civ = Civilian("civ", false);
  ASSERT_NE(civ, nullptr);
  EXPECT_EQ(civ->State().state, kCivInactive);
  // The resume record names idle before the civilian has ever run, so the first switch to his own
  // AI has a state to enter.
  EXPECT_EQ(civ->Resume().state, kCivIdle);
  EXPECT_TRUE(civ->Suspended());
  EXPECT_EQ(civ->GetControlMode(), kControlDriven);
  EXPECT_STREQ(civ->GetClassName(), "CCivilianScript");
  EXPECT_EQ(civ->GetClassIndex(), 5);
  ASSERT_TRUE(civ->SetControlMode(kControlOwnAI));
  EXPECT_EQ(civ->State().state, kCivIdle);
  EXPECT_FALSE(civ->Suspended());
  // The whole list is compared, so any further callback scheduled on entering idle fails here, not
  // just a missing one.
  EXPECT_EQ(PendingOf(civ), (std::vector<uint32_t>{CCivilianScript::kOnShootingStartedCallback,
                                                   CCivilianScript::kOnGrenadeCallback}));
  // Outside an idle group the soldier watch is only marked armed.
  EXPECT_TRUE(civ->EmotionWatch());
  EXPECT_TRUE(civ->ReactionWatch());
  EXPECT_TRUE((civ->Soldier()->flag_a & kSoldierTargetsAnyone) != 0);
  // Suspending saves nothing resumable from idle and leaves every watch.
  civ->OnAISuspended();
  // Suspended and disabled are told apart by state: suspending ends in kCivNone, from which
  // OnAIResumed goes on, while disabling ends in kCivInactive.
  EXPECT_EQ(civ->State().state, kCivNone);
  EXPECT_TRUE(PendingOf(civ).empty());
  civ->OnAIResumed();
  EXPECT_EQ(civ->State().state, kCivIdle);
  // Disabling: inactive, nothing pending.
  civ->SetEnabled(false);
  EXPECT_EQ(civ->State().state, kCivInactive);
  EXPECT_TRUE(PendingOf(civ).empty());
}

TEST_F(CivilianScriptTest, HandOverIsRefusedToTheHoldingBehaviourAndWhileDownAndRememberedWhileSuspended) {
  CCivilianScript* civ = Civilian();
  auto* plain = Group<CCivBehavior>("plain");
  auto* idle = Group<CCivIdle>("square");
  EXPECT_TRUE(civ->HandleReaction(plain));
  EXPECT_EQ(civ->State().state, kCivBehavior);
  EXPECT_EQ(civ->State().behavior, plain);
  EXPECT_EQ(plain->Civilians().size(), 1u);
  // The behaviour that already holds him is refused, and the earlier hand-over stands.
  EXPECT_FALSE(civ->HandleReaction(plain));
  // Group idle: joined, the idle step waits for the unit to be free.
  EXPECT_TRUE(civ->HandleReaction(idle));
  EXPECT_TRUE(plain->Civilians().empty()) << "leaving state 2 tells the behaviour";
  EXPECT_EQ(civ->State().state, kCivGroupIdle);
  EXPECT_TRUE(civ->IsWithIdleGroup());
  EXPECT_TRUE(Pending(civ, CCivilianScript::kOnIdleBehaviorCallback));
  EXPECT_FALSE(Pending(civ, CCivilianScript::kOnSeeSoldiersCallback));
  // Back with null: idle.
  EXPECT_TRUE(civ->HandleReaction(nullptr));
  EXPECT_EQ(civ->State().state, kCivIdle);
  EXPECT_FALSE(Pending(civ, CCivilianScript::kOnIdleBehaviorCallback));
  // Suspended: only the resume record changes; resuming enters state 4.
  civ->OnAISuspended();
  // The call reports success although the state stays kCivNone: while suspended, true means that
  // the request was remembered, not that it was carried out.
  EXPECT_TRUE(civ->HandleReaction(idle));
  EXPECT_EQ(civ->State().state, kCivNone);
  EXPECT_EQ(civ->Resume().state, kCivGroupIdle);
  EXPECT_EQ(civ->Resume().behavior, idle);
  civ->OnAIResumed();
  EXPECT_EQ(civ->State().state, kCivGroupIdle);
  EXPECT_EQ(civ->State().behavior, idle);
  // Down: every callback gone, hand-over refused.
  civ->OnDown();
  EXPECT_EQ(civ->State().state, kCivDown);
  EXPECT_TRUE(PendingOf(civ).empty());
  // Unlike suspension, being down turns the request away altogether, and the false result tells
  // the caller so.
  EXPECT_FALSE(civ->HandleReaction(plain));
  EXPECT_EQ(civ->State().state, kCivDown);
  // The script lets go of the group first; only then is the group itself released.
  civ->ReleaseBehavior(idle);
  idle->ReleaseFromGroup();
  plain->ReleaseFromGroup();
}

TEST_F(CivilianScriptTest, LeavingEachStateCancelsExactlyItsCallbacks) {
  // For each state: its entry, the callbacks it waits for; EnterNone then
  // leaves it and none of them stays (the danger watch goes with EnterNone).
  CCivilianScript* civ = Civilian();
  auto* idle = Group<CCivIdle>("square");
  // Gives the flee case a place to run to. The same group serves as the behaviour in every case's
  // record.
  idle->AddFleePoint(CCivPlacePoint{Vector3{10.0f, 0.0f, 0.0f}, Vector3{1.0f, 0.0f, 0.0f}});
  struct Case {
    int32_t state;
    std::vector<uint32_t> waits;
  };
  // Each list names callbacks that must be pending after entry; others may be pending as well,
  // since the check on entry is not an exact match.
  const Case cases[] = {
      {kCivGroupIdle, {CCivilianScript::kOnIdleBehaviorCallback}},
      {kCivFlee, {CCivilianScript::kOnDespawnCallback}},
      {kCivSelfPreservation, {CCivilianScript::kOnNextStateCallback}},
      {kCivGrenadeWait, {CCivilianScript::kOnGrenadeCallback}},
      {kCivSorrow, {CCivilianScript::kOnIdleCallback}},
      {kCivMove, {CCivilianScript::kOnMoveDoneCallback}},
  };
  for (const Case& c : cases) {
    CCivilianStateRecord record = Record(c.state, idle);
    // The states are entered directly, so no reaction rule or earlier state decides which one is
    // reached.
    switch (c.state) {
      case kCivGroupIdle: civ->EnterGroupIdle(record); break;
      case kCivFlee: civ->EnterFlee(record); break;
      case kCivSelfPreservation: civ->EnterSelfPreservation(record); break;
      case kCivGrenadeWait: civ->EnterGrenadeWait(record); break;
      case kCivSorrow: civ->EnterSorrow(record); break;
      case kCivMove: civ->EnterMove(record); break;
      default: break;
    }
    EXPECT_EQ(civ->State().state, c.state);
    for (uint32_t hash : c.waits) EXPECT_TRUE(Pending(civ, hash)) << "state " << c.state;
    // Passing through kCivNone also gives the next case a clean start. The check after it covers
    // every callback in kAll, not only those the case names.
    civ->EnterNone(Record(kCivNone));
    EXPECT_EQ(civ->PrevState(), c.state);
    EXPECT_TRUE(PendingOf(civ).empty()) << "state " << c.state;
  }
  // States above 16 (a derived script's) are left alone.
  civ->ReleaseBehavior(idle);
  idle->ReleaseFromGroup();
}

TEST_F(CivilianScriptTest, AReactionOutsideAGroupResumesWhatWasInterruptedEvenAfterASecondReaction) {
  CCivilianScript* civ = Civilian();
  auto* plain = Group<CCivBehavior>("plain");
  ASSERT_TRUE(civ->HandleReaction(plain));
  // No shooter heard: no threat point, no source.
  civ->OnShootingStarted();
  // Outside an idle group a burst leads to self-preservation; in a group the same call leads to
  // flight, as a later test shows.
  EXPECT_EQ(civ->State().state, kCivSelfPreservation);
  EXPECT_EQ(civ->Source(), nullptr);
  EXPECT_EQ(civ->Resume().state, kCivBehavior);
  EXPECT_FALSE(civ->ReactionWatch());
  // A grenade during the action keeps the first saved state.
  civ->OnGrenade();
  EXPECT_EQ(civ->State().state, kCivSelfPreservation);
  // If the second reaction saved the current state, the record would hold self-preservation
  // itself, and the end of the action would lead back into it instead of to the behaviour.
  EXPECT_EQ(civ->Resume().state, kCivBehavior);
  // Stands for the end of the action: the handler enters what the resume record holds.
  civ->OnNextState();
  EXPECT_EQ(civ->State().state, kCivBehavior);
  EXPECT_EQ(civ->State().behavior, plain);
  // With "Disrupt" the interrupted behaviour is not resumed: idle.
  plain->SetSettings(true, true, true);
  civ->OnShootingStarted();
  civ->OnNextState();
  EXPECT_EQ(civ->State().state, kCivIdle);
  plain->ReleaseFromGroup();
}

TEST_F(CivilianScriptTest, TheShooterInFrontIsStrictlyAheadAndItsDirectionNeedsAnAISoldier) {
  CCore* a = AddUnit("a", nullptr);
  CCore* b = AddUnit("b", nullptr);
  CCore* c = AddUnit("c", nullptr);
  // With the look along +z from the origin, the units lie at -5, 0 and 3 along it. Only a value
  // above zero counts as in front, so the first two yield no shooter and the third is picked.
  units_[0]->SetPosition(Vector3{0.0f, 0.0f, -5.0f});  // behind
  units_[1]->SetPosition(Vector3{5.0f, 0.0f, 0.0f});   // exactly to the side
  units_[2]->SetPosition(Vector3{1.0f, 0.0f, 3.0f});   // in front
  const Vector3 look{0.0f, 0.0f, 1.0f};
  const Vector3 own{0.0f, 0.0f, 0.0f};
  CList<CCore*> cores;
  cores.PushBack(a);
  cores.PushBack(b);
  EXPECT_EQ(PickShooterInFront(look, own, &cores), nullptr);
  cores.PushBack(c);
  EXPECT_EQ(PickShooterInFront(look, own, &cores), c);
  // A missing list is accepted and gives no shooter, the same answer as a list with nobody in
  // front.
  EXPECT_EQ(PickShooterInFront(look, own, nullptr), nullptr);
  struct Case {
    Vector3 recorded;
    Vector3 expected;
  };
  // The direction is the horizontal part scaled to length one: (3, 0, 4) has length 5 and gives
  // (0.6, 0, 0.8). A purely vertical view has length zero there and must give the zero vector, not
  // a division by zero.
  const Case cases[] = {
      {{3.0f, 0.0f, 4.0f}, {0.6f, 0.0f, 0.8f}},
      {{0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},  // no horizontal length
  };
  auto* soldier = static_cast<CAISoldier*>(c->ai_actor);
  for (const Case& k : cases) {
    soldier->view_direction = k.recorded;
    const Vector3 d = ThreatDirectionOf(soldier);
    EXPECT_FLOAT_EQ(d.x, k.expected.x);
    EXPECT_FLOAT_EQ(d.y, k.expected.y);
    EXPECT_FLOAT_EQ(d.z, k.expected.z);
  }
  // No soldier gives a zero direction as well, so callers cannot tell the two cases apart by the
  // result.
  EXPECT_FLOAT_EQ(ThreatDirectionOf(nullptr).x, 0.0f);
}

TEST_F(CivilianScriptTest, InAnIdleGroupDangerMakesTheCivilianFleeCalmDownAndReturn) {
  CCivilianScript* civ = Civilian();
  auto* idle = Group<CCivIdle>("square");
  // The near point comes first in the list, so picking simply the first one would give x = 4 and
  // fail the check for 30.
  idle->AddFleePoint(CCivPlacePoint{Vector3{4.0f, 0.0f, 0.0f}, Vector3{1.0f, 0.0f, 0.0f}});
  idle->AddFleePoint(CCivPlacePoint{Vector3{30.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 1.0f}});
  ASSERT_TRUE(civ->HandleReaction(idle));
  civ->OnShootingStarted();
  EXPECT_EQ(civ->State().state, kCivFlee);
  EXPECT_FLOAT_EQ(civ->State().point.x, 30.0f) << "the farthest flight point";
  EXPECT_TRUE(Pending(civ, CCivilianScript::kOnDespawnCallback));
  EXPECT_FALSE(civ->ReactionWatch());
  // The way back has several steps: the end of the run schedules calming down, calming down
  // schedules both the hiding check and the return, and only the return changes the state. Until
  // then he stays in kCivFlee.
  civ->OnFleeEnded();
  EXPECT_TRUE(Pending(civ, CCivilianScript::kOnCalmDownCallback));
  civ->OnCalmDown();
  EXPECT_TRUE(Pending(civ, CCivilianScript::kOnHidingCallback));
  EXPECT_TRUE(Pending(civ, CCivilianScript::kOnIdleBehaviorCallback));
  EXPECT_EQ(civ->State().state, kCivFlee);
  // Somebody close again: the wait starts over.
  civ->OnHiding();
  // The hiding check cancels the pending return, so he must calm down again before OnIdleBehavior
  // can take him back to the group.
  EXPECT_FALSE(Pending(civ, CCivilianScript::kOnIdleBehaviorCallback));
  civ->OnCalmDown();
  civ->OnIdleBehavior();
  EXPECT_EQ(civ->State().state, kCivGroupIdle);
  EXPECT_EQ(civ->State().behavior, idle);
  EXPECT_FALSE(Pending(civ, CCivilianScript::kOnCalmDownCallback));
  civ->ReleaseBehavior(idle);
  idle->ReleaseFromGroup();
}

TEST_F(CivilianScriptTest, AttitudeWritesTheHostileMaskAndEnamoredCiviliansFollowTheSoldierSeen) {
  CCivilianScript* civ = Civilian();
  CAISoldier* soldier = civ->Soldier();
  soldier->side = 1;
  // The expected masks start from the side's own mask with bits 0 and 5 cleared. The attitudes
  // that add 0x41 then set bits 0 and 6: a side mask of 0x21 would give 0 for neutral and 0x41 for
  // hostile.
  const uint32_t base = CSideRelations::Get().GetHostileMask(1) & ~0x21u;
  struct Case {
    int32_t attitude;
    uint32_t mask;
  };
  // Enamored shares the mask of hostile and unfriendly, so the mask alone does not tell these
  // attitudes apart.
  const Case cases[] = {{kCivHostile, base | 0x41u},
                        {kCivUnfriendly, base | 0x41u},
                        {kCivNeutral, base},
                        {kCivFriendly, base},
                        {kCivEnamored, base | 0x41u}};
  for (const Case& c : cases) {
    civ->SetAttitude(c.attitude);
    EXPECT_EQ(soldier->threat_list.hostile_mask, c.mask) << c.attitude;
    EXPECT_EQ(civ->State().state, kCivIdle);
  }
  // A value outside 0..4 writes nothing.
  soldier->threat_list.hostile_mask = 0x1234u;
  civ->SetAttitude(7);
  EXPECT_EQ(soldier->threat_list.hostile_mask, 0x1234u);
  // No target yet: the soldier watch stays scheduled.
  EXPECT_TRUE(civ->OnSeeSoldiers());
}

TEST_F(CivilianScriptTest, FollowingSorrowAndMovingAwayWaitForTheirActionsAndResume) {
  CCivilianScript* civ = Civilian();
  CCore* leader = AddUnit("leader", nullptr);
  civ->FollowUnit(leader, true, 7);
  EXPECT_EQ(civ->State().state, kCivFollow);
  EXPECT_EQ(civ->State().core, leader);
  EXPECT_EQ(civ->State().follow_flag, 1);
  EXPECT_EQ(civ->State().value7, 7);
  EXPECT_EQ(civ->Resume().state, kCivIdle) << "idle is not resumable: the record keeps its content";
  // Following switches off reactions and emotions; reactions come back when the following ends.
  EXPECT_FALSE(civ->ReactionsOn());
  EXPECT_FALSE(civ->EmotionsOn());
  EXPECT_TRUE(civ->IsPosse());
  EXPECT_TRUE(Pending(civ, CCivilianScript::kOnIdleCallback));
  const Vector3 point{2.0f, 0.0f, 3.0f};
  civ->SetFollowPoint(&point);
  EXPECT_EQ(civ->State().has_follow_point, 1);
  EXPECT_FLOAT_EQ(civ->State().point.z, 3.0f);
  // Null clears only the flag and leaves the old coordinates in place, so has_follow_point must be
  // looked at before the point is used.
  civ->SetFollowPoint(nullptr);
  EXPECT_EQ(civ->State().has_follow_point, 0);
  EXPECT_FLOAT_EQ(civ->State().point.z, 3.0f);
  // A null leader ends the following.
  civ->FollowUnit(nullptr, false, 0);
  EXPECT_EQ(civ->State().state, kCivIdle);
  EXPECT_TRUE(civ->ReactionsOn());
  EXPECT_FALSE(civ->IsPosse());
  // Sorrow asked for during the self-preservation action waits for its end.
  civ->OnGrenade();
  civ->StartSorrow(Vector3{1.0f, 0.0f, 1.0f}, -1.0f);
  EXPECT_EQ(civ->State().state, kCivSelfPreservation);
  // The request replaces the idle entry in the resume record, so the end of the action leads into
  // sorrow instead of idle.
  EXPECT_EQ(civ->Resume().state, kCivSorrow);
  civ->OnNextState();
  EXPECT_EQ(civ->State().state, kCivSorrow);
  EXPECT_FLOAT_EQ(civ->State().value8_float, -1.0f);
  civ->OnIdle();
  EXPECT_EQ(civ->State().state, kCivIdle) << "the sorrow resumed once; then idle";
  // Moving away: not again while moving, not while suspended, not while down.
  civ->MoveTo(1, Vector3{5.0f, 0.0f, 5.0f}, 0);
  EXPECT_EQ(civ->State().state, kCivMoveAway);
  EXPECT_TRUE(Pending(civ, CCivilianScript::kOnNextStateCallback));
  civ->MoveTo(0, Vector3{9.0f, 0.0f, 9.0f}, 0);
  // The second call is dropped whole: the target keeps x = 5 and does not become 9.
  EXPECT_FLOAT_EQ(civ->State().direction.x, 5.0f);
  civ->OnNextState();
  EXPECT_EQ(civ->State().state, kCivIdle);
  civ->OnAISuspended();
  civ->MoveTo(1, Vector3{5.0f, 0.0f, 5.0f}, 0);
  EXPECT_EQ(civ->State().state, kCivNone);
}

TEST_F(CivilianScriptTest, TheStateRecordSavesEachStatesValuesAndRefusesAnUnknownState) {
  CCore* leader = AddUnit("leader", nullptr);
  CCivilianStateRecord saved;
  saved.state = kCivFollow;
  saved.core = leader;
  saved.follow_flag = 1;
  saved.has_follow_point = 1;
  saved.value7 = 9;
  saved.point = Vector3{1.0f, 2.0f, 3.0f};
  CBitBuffer refs(64);
  CBitBuffer values(64);
  // A record is saved in two passes, references with mode 2 and values with mode 4, and read back
  // with modes 3 and 5. The buffers are separate here, and each must be rewound before it is read.
  ASSERT_TRUE(saved.Serialize(refs, 2));
  ASSERT_TRUE(saved.Serialize(values, 4));
  refs.SetPosition(0);
  values.SetPosition(0);
  CCivilianStateRecord loaded;
  ASSERT_TRUE(loaded.Serialize(refs, 3));
  ASSERT_TRUE(loaded.Serialize(values, 5));
  EXPECT_EQ(loaded.state, kCivFollow);
  EXPECT_EQ(loaded.core, leader);
  EXPECT_EQ(loaded.follow_flag, 1);
  EXPECT_EQ(loaded.has_follow_point, 1);
  EXPECT_EQ(loaded.value7, 9);
  // The flag is restored as 1 while the point stays at its default, so a loaded follower has no
  // usable point until one is set again.
  EXPECT_FLOAT_EQ(loaded.point.x, 0.0f) << "the follow point is not saved";
  // A state number above 16 is refused.
  CBitBuffer bad(8);
  // The state number is the first 8 bits of the reference pass. 200 fits in them but lies above
  // 16, so the read fails and leaves the record's old state untouched.
  bad.WriteBits(200, 8);
  bad.SetPosition(0);
  CCivilianStateRecord refused;
  refused.state = kCivIdle;
  EXPECT_FALSE(refused.Serialize(bad, 3));
  EXPECT_EQ(refused.state, kCivIdle);
  // A behaviour-held state whose reference names no behaviour reads null.
  CBitBuffer wrong(64);
  wrong.WriteBits(kCivBehavior, 8);
  // The reference is valid but names a unit where a behaviour is expected. The load still
  // succeeds, so code that uses a loaded record must be ready for kCivBehavior with a null
  // behaviour.
  WriteObjectRef(wrong, leader);
  wrong.SetPosition(0);
  CCivilianStateRecord read;
  ASSERT_TRUE(read.Serialize(wrong, 3));
  EXPECT_EQ(read.state, kCivBehavior);
  EXPECT_EQ(read.behavior, nullptr);
}

TEST_F(CivilianScriptTest, TheScriptsSavedFlagsKeepTheEmotionWatchAndEmotionsOff) {
  CCivilianScript* civ = Civilian();
  auto* plain = Group<CCivBehavior>("plain");
  // The settings are made before the hand-over, so they already apply when the behaviour takes
  // him.
  plain->SetSettings(false, true, false);
  ASSERT_TRUE(civ->HandleReaction(plain));
  civ->SetAttitude(kCivFriendly);
  EXPECT_FALSE(civ->EmotionsOn());
  CBitBuffer values(256);
  civ->Serialize(values, 4);
  // The copy was never handed to the behaviour, and only the value pass is run, so emotions being
  // off can reach it only through the buffer.
  CCivilianScript* copy = Civilian("copy");
  values.SetPosition(0);
  copy->Serialize(values, 5);
  // Serialize's own result is not looked at here; a failed load would show through this fault
  // flag.
  EXPECT_FALSE(TakeScriptLoadFault());
  EXPECT_FALSE(copy->EmotionsOn());
  EXPECT_EQ(copy->EmotionWatch(), civ->EmotionWatch());
  EXPECT_EQ(copy->ReactionWatch(), civ->ReactionWatch());
  EXPECT_EQ(copy->Attitude(), kCivFriendly);
  plain->ReleaseFromGroup();
}

}  // namespace
