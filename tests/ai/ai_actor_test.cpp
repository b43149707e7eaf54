/*
 * Steps soldiers by hand through their action lists and checks the results on probe actions, which
 * count their starts, updates, suspends, resumes and finishes. The list tests queue a probe to get
 * a handle, place the handle with AddAction, then call Update, where each call moves a list on by
 * one step such as a start, a finish or a drop. The later tests write the command record, threat
 * list or core directly and check the stress, strength, saved state and timers worked out from
 * them. A threat entry refers to its target by entity id, so a test that needs a primary target
 * first gives the enemy a core.
 */
#include "ai/ai_actor.h"

#include <gtest/gtest.h>

#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_request.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "ai/ai_tuning.h"
#include "core/serial/bit_buffer.h"
#include "rules/cover_evaluation.h"
#include "rules/rules_services.h"
#include "world/core.h"

namespace {

using AIActorTest = AITest;

using PeekProbe = TProbeAction<4>;
using StairsProbe = TProbeAction<0>;
using SoldierProbe = TProbeAction<96>;
using FireProbe = TProbeAction<98>;
using KindlessProbe = TProbeAction<99>;

// A paired channel takes the first list of its pair that is free and falls back to the second when
// both are taken. For kChannelFire the first action goes to list 2, the next to 3, and the third
// queues behind it in 3. kChannelAny moves on to list 2 instead, and a plain number such as 3
// names that list whether or not it is occupied.
TEST_F(AIActorTest, ChannelsPlaceActionsInTheirListPairs) {
  struct Case {
    int channel;
    int expected[3];  // the lists of three actions added one after another
  };
  const Case cases[] = {
      {kChannelTeam, {0, 1, 1}},
      {kChannelFire, {2, 3, 3}},
      {kChannelSoldier, {4, 5, 5}},
      {kChannelAny, {0, 1, 2}},
      {3, {3, 3, 3}},
      {kChannelKindCode, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    // Each case needs a soldier with empty lists, since the expected numbers depend on what is
    // already queued.
    CAISoldier& soldier = NewSoldier();
    for (int expected : c.expected) {
      CAIActionHandle handle;
      QueueProbe(soldier, &handle);
      EXPECT_EQ(soldier.AddAction(handle, c.channel, nullptr, false), expected);
    }
  }
}

// Kind codes 4 and 0 pick their list directly, without looking for a free one. The second peek
// probe therefore queues behind the first in list 4, where the default probe in the test above
// moves on from list 0 to list 1.
TEST_F(AIActorTest, KindCodesZeroAndFourNameTheirListWhateverItHolds) {
  CAISoldier& soldier = NewSoldier();
  for (int i = 0; i < 2; ++i) {
    CAIActionHandle peek, stairs;
    QueueProbe<PeekProbe>(soldier, &peek);
    QueueProbe<StairsProbe>(soldier, &stairs);
    EXPECT_EQ(soldier.AddAction(peek, kChannelKindCode, nullptr, false), 4);
    EXPECT_EQ(soldier.AddAction(stairs, kChannelKindCode, nullptr, false), 0);
  }
  EXPECT_EQ(soldier.List(4).Count(), 2);
  EXPECT_EQ(soldier.List(0).Count(), 2);
}

// AddAction reports a refusal by returning kNoActionList, and a refused call must leave both the
// action and the lists as they were.
TEST_F(AIActorTest, AStaleHandleOrAChannelNamingNoListIsRefused) {
  CAISoldier& soldier = NewSoldier();
  CAIActionHandle handle, kindless;
  QueueProbe(soldier, &handle);
  QueueProbe<KindlessProbe>(soldier, &kindless);
  for (int channel : {6, 7, 94, 100, -1, 1000}) {
    EXPECT_EQ(soldier.AddAction(handle, channel, nullptr, false), kNoActionList) << channel;
  }
  // A class whose kind code is 99 names no list either.
  EXPECT_EQ(soldier.AddAction(kindless, kChannelKindCode, nullptr, false), kNoActionList);
  // The slot is right but the id is one too high, so the handle does not match the action living
  // in that slot.
  EXPECT_EQ(soldier.AddAction(CAIActionHandle{handle.slot, handle.id + 1}, kChannelTeam, nullptr, false),
            kNoActionList);
  // A hold taken before the channel was checked would show up here and keep the action from being
  // released.
  EXPECT_EQ(Table().Find(handle)->holders, 0);
  for (int list = 0; list < CAIActor::kListCount; ++list) EXPECT_TRUE(soldier.List(list).IsEmpty());
}

// A yielding head keeps its place until something waits behind it. Handing over then takes three
// updates: one finishes the head, one drops it and one starts the next action.
TEST_F(AIActorTest, AYieldingHeadGivesWayToTheActionQueuedBehindIt) {
  CAISoldier& soldier = NewSoldier();
  CAIActionHandle yielding_handle, next_handle;
  ProbeAction* yielding = QueueProbe(soldier, &yielding_handle);
  ProbeAction* next = QueueProbe(soldier, &next_handle);
  ASSERT_EQ(soldier.AddAction(yielding_handle, kChannelTeam, nullptr, false), 0);
  soldier.Update(0.033f);  // starts it
  // The flag is set only after the start, so the head is an action already under way when it
  // yields.
  yielding->flags |= kActionYielding;
  // List 0 counts as free, so the new action goes behind the yielding one.
  EXPECT_EQ(soldier.AddAction(next_handle, kChannelTeam, nullptr, false), 0);
  soldier.Update(0.033f);
  // The interrupted code tells this end, forced by the list, from one the action reaches itself.
  EXPECT_TRUE(yielding->IsFinished());
  EXPECT_EQ(yielding->last_finish, kFinishInterrupted);
  EXPECT_EQ(yielding->finishes, 1);
  soldier.Update(0.033f);  // drops the finished head
  soldier.Update(0.033f);  // starts the next one
  EXPECT_EQ(soldier.GetListHead(0), next_handle);
  EXPECT_EQ(next->starts, 1);
  // Dropping the head from the list also gives back the list's hold on it.
  EXPECT_EQ(yielding->holders, 0);
}

// Passing true as the last argument of AddAction puts the action in front of the running head
// instead of behind it. The old head is suspended within that call, before any further update.
TEST_F(AIActorTest, APushedActionSuspendsTheHeadWhichResumesAndStartsAgainAfterIt) {
  CAISoldier& soldier = NewSoldier();
  CAIActionHandle running_handle, pushed_handle;
  ProbeAction* running = QueueProbe(soldier, &running_handle);
  ProbeAction* pushed = QueueProbe(soldier, &pushed_handle);
  soldier.AddAction(running_handle, 0, nullptr, false);
  soldier.Update(0.033f);
  // The first update only starts the action; the second is the first to run its own update, hence
  // one start and one update.
  soldier.Update(0.033f);
  EXPECT_EQ(running->starts, 1);
  EXPECT_EQ(running->updates, 1);
  EXPECT_EQ(soldier.AddAction(pushed_handle, 0, nullptr, true), 0);
  EXPECT_EQ(running->suspends, 1);
  EXPECT_TRUE(pushed->HasFlag(kActionPushed));
  // The probe will finish itself in its first own update, which comes one step after its start.
  pushed->finish_on_update = true;
  soldier.Update(0.033f);  // starts the pushed one
  soldier.Update(0.033f);  // it ends itself
  soldier.Update(0.033f);  // dropped; the old head resumes
  EXPECT_EQ(running->resumes, 1);
  EXPECT_EQ(running->starts, 1);
  soldier.Update(0.033f);  // and starts again
  EXPECT_EQ(running->starts, 2);
  // Resuming and starting again are steps of their own, so the count is still the one from before
  // the push.
  EXPECT_EQ(running->updates, 1);
  EXPECT_EQ(soldier.List(0).Count(), 1);
}

// Once the soldier is down, Update ends heads instead of starting them. None of these actions has
// started, yet each still gets its one finish call.
TEST_F(AIActorTest, ADownedSoldierFinishesEachHeadOnceAndEmptiesItsLists) {
  CAISoldier& soldier = NewSoldier();
  ProbeAction* actions[3];
  for (int i = 0; i < 3; ++i) {
    CAIActionHandle handle;
    actions[i] = QueueProbe(soldier, &handle);
    // Two probes share list 0 and the third is alone in list 4, so the test covers both a queue
    // that must be worked off and a single head.
    soldier.AddAction(handle, i == 2 ? 4 : 0, nullptr, false);
  }
  soldier.down = true;
  // List 0 needs the most steps, because its second probe is reached only after the first has been
  // finished and dropped. Further steps on empty lists must not finish anything again.
  for (int step = 0; step < 6; ++step) soldier.Update(0.033f);
  for (ProbeAction* action : actions) {
    EXPECT_TRUE(action->IsFinished());
    EXPECT_EQ(action->finishes, 1);
    EXPECT_EQ(action->last_finish, kFinishInterrupted);
    EXPECT_EQ(action->holders, 0);
  }
  for (int list = 0; list < CAIActor::kListCount; ++list) EXPECT_TRUE(soldier.List(list).IsEmpty());
}

// Finish is called on the probe directly and no update follows, so the finished action is still in
// list 4, flagged as yielding, when the sweep runs. The sweep has to check for finished actions or
// the count would reach 2.
TEST_F(AIActorTest, FinishedYieldingActionsAreNotFinishedAgain) {
  CAISoldier& soldier = NewSoldier();
  CAIActionHandle handle;
  ProbeAction* done = QueueProbe(soldier, &handle);
  soldier.AddAction(handle, 4, nullptr, false);
  done->flags |= kActionYielding;
  done->Finish(kFinishNormal);
  soldier.FinishYieldingActions();
  EXPECT_EQ(done->finishes, 1);
}

TEST_F(AIActorTest, ADestroyedActorEndsTheActionsItHeld) {
  // The soldier lives on the heap so that the test decides when its destructor runs, while the
  // probes stay in the action table and can be examined afterwards.
  auto placed = std::make_unique<TestSoldier>();
  CAIActionHandle held_handle, done_handle;
  ProbeAction* held = QueueProbe(placed->soldier, &held_handle);
  ProbeAction* done = QueueProbe(placed->soldier, &done_handle);
  placed->soldier.AddAction(held_handle, 0, nullptr, false);
  placed->soldier.AddAction(done_handle, 1, nullptr, false);
  // This one is finished but never dropped, so the destructor must release it without a second
  // finish call.
  done->Finish(kFinishNormal);
  placed.reset();
  EXPECT_TRUE(held->IsFinished());
  EXPECT_EQ(held->last_finish, kFinishInterrupted);
  EXPECT_EQ(held->holders, 0);
  EXPECT_EQ(done->finishes, 1);
  EXPECT_EQ(done->holders, 0);
  // With no holder left, the table's step removes the action. The probes are read before this call
  // because their handles no longer lead to them after it.
  Table().Step();
  EXPECT_EQ(Table().Find(held_handle), nullptr);
}

TEST_F(AIActorTest, CancellingRespectsNoCancelTurnsBackgroundActionsYieldingAndForcesTheBaseEnd) {
  CAISoldier& soldier = NewSoldier();
  CAIActionHandle locked_handle, background_handle, plain_handle;
  ProbeAction* locked = QueueProbe(soldier, &locked_handle);
  ProbeAction* background = QueueProbe(soldier, &background_handle);
  ProbeAction* plain = QueueProbe(soldier, &plain_handle);
  soldier.AddAction(locked_handle, 0, nullptr, false);
  soldier.AddAction(background_handle, 2, nullptr, false);
  soldier.AddAction(plain_handle, 4, nullptr, false);
  locked->flags |= kActionNoCancel;
  background->flags |= kActionBackground;
  soldier.GetLeaderRecord().flags |= kRecordFireOrderStored;
  // With true as the first argument, a single action flagged kActionNoCancel makes the whole call
  // fail. Nothing may change in that case: the plain action goes on and the stored fire order
  // stays.
  EXPECT_FALSE(soldier.CancelActions(true, nullptr, true, 0, kFinishInterrupted));
  EXPECT_FALSE(plain->IsFinished());
  EXPECT_NE(soldier.GetLeaderRecord().flags & kRecordFireOrderStored, 0u);
  // With false, and the locked action as the second argument, the call goes through. The locked
  // action is left alone, the background one is only told to yield, the plain one is finished and
  // the stored fire order is cleared.
  EXPECT_TRUE(soldier.CancelActions(false, locked, true, 0, kFinishInterrupted));
  EXPECT_FALSE(locked->IsFinished());
  EXPECT_TRUE(background->HasFlag(kActionYielding));
  EXPECT_FALSE(background->IsFinished());
  EXPECT_TRUE(plain->IsFinished());
  EXPECT_EQ(plain->last_finish, kFinishInterrupted);
  EXPECT_EQ(soldier.GetLeaderRecord().flags & kRecordFireOrderStored, 0u);
}

TEST_F(AIActorTest, StressFollowsTheEngagementLevelAsTheShieldKeysNameIt) {
  // The rules are one shared object and this is a reference to it, so the writes below reach every
  // user of the values until the copy is put back.
  CSideRelations::RulesValues& rules = CSideRelations::Get().rules;
  const CSideRelations::RulesValues kept = rules;
  rules.shield_damage_mult_normal = 1.0f;
  rules.shield_damage_mult_engaged[0] = 2.0f;
  rules.shield_damage_mult_engaged[1] = 3.0f;
  rules.shield_damage_mult_engaged[2] = 4.0f;
  rules.shield_damage_mult_engaged[3] = 5.0f;
  rules.shield_damage_mult_suppressed = 9.0f;
  struct Case {
    int32_t level;
    int32_t state;
    float stress;
  };
  // An engaged level n reads entry n - 1, so level 1 gives 2.0 and level 4 gives 5.0. Level 5
  // stays on the last entry. The suppressed state gives 9.0 whatever the level.
  const Case cases[] = {{0, kCommandNormal, 1.0f},     {1, kCommandEngaged, 2.0f},
                        {2, kCommandEngaged, 3.0f},    {3, kCommandEngaged, 4.0f},
                        {4, kCommandEngaged, 5.0f},    {5, kCommandEngaged, 5.0f},
                        {0, kCommandSuppressed, 9.0f}, {4, kCommandSuppressed, 9.0f}};
  CAISoldier& soldier = NewSoldier();
  for (const Case& c : cases) {
    // Starting from zero puts each target above the current stress, so it is reached in one call
    // and the half second passed in does not matter.
    soldier.stress = 0.0f;
    soldier.record.engaged_level = c.level;
    soldier.record.state = c.state;
    soldier.UpdateStress(0.5f);
    EXPECT_EQ(soldier.stress, c.stress) << c.level << " " << c.state;
  }
  // Stress jumps up at once and decays by a tenth a second towards the target.
  soldier.record.engaged_level = 0;
  soldier.record.state = kCommandNormal;
  soldier.stress = 5.0f;
  // Ten seconds at a tenth a second take off 1.0, so 5.0 becomes 4.0.
  soldier.UpdateStress(10.0f);
  EXPECT_EQ(soldier.stress, 4.0f);
  // A hundred seconds would take off 10.0, but the decay stops at the target of 1.0.
  soldier.UpdateStress(100.0f);
  EXPECT_EQ(soldier.stress, 1.0f);
  // The target is now 40.0, yet stress is capped at 10.0. The rise needs no time, so a step of
  // zero seconds is enough.
  rules.shield_damage_mult_suppressed = 40.0f;
  soldier.record.state = kCommandSuppressed;
  soldier.UpdateStress(0.0f);
  EXPECT_EQ(soldier.stress, 10.0f);
  // The checks above are EXPECTs, which do not leave the test on a failure, so the shared values
  // are put back either way.
  rules = kept;
}

TEST_F(AIActorTest, StrengthChangesAndTheStressWeightedValues) {
  CAISoldier& soldier = NewSoldier();
  soldier.record.strength = 0.3f;
  // 0.3 - 0.5 would be -0.2. The strength stops at 0 instead, the pending change is used up, and
  // reaching 0 sets the exhausted flag.
  soldier.record.pending_strength = -0.5f;
  soldier.ApplyStrengthChange();
  EXPECT_EQ(soldier.record.strength, 0.0f);
  EXPECT_EQ(soldier.record.pending_strength, 0.0f);
  EXPECT_NE(soldier.record.flags & kRecordExhausted, 0u);

  soldier.record.strength = 0.5f;
  soldier.stress = 0.0f;
  // The weight on strength falls as stress rises, from 20 at stress 0 to 0.5 at stress 10. A
  // strength of 0.5 is thus worth 10 at first and 0.25 at the end.
  EXPECT_EQ(soldier.GetStressWeightedStrength(1.0f), 20.0f * 0.5f);
  soldier.stress = 10.0f;
  EXPECT_EQ(soldier.GetStressWeightedStrength(1.0f), 0.5f * 0.5f);

  // Without a primary target distance costs nothing.
  const Vector3 a{0, 0, 0}, b{10, 0, 0}, far{20.5f, 0, 0};
  EXPECT_EQ(soldier.GetThreatDistanceCost(a, b), 0.0f);
  CAISoldier& enemy = NewSoldier();
  CCore enemy_core(0x454E454Du, &enemy);
  enemy.core = &enemy_core;
  CAIThreatEntry entry;
  // The entry finds its target through this id, which makes the enemy the primary target and
  // switches the distance cost on.
  entry.target_id = enemy_core.entity_id;
  soldier.threat_list.Add(entry);
  soldier.stress = 5.0f;
  soldier.record.strength = 1.0f;
  // The cost is not simply proportional to distance: here 10 units cost 10, but 20.5 units cost
  // 1000.
  EXPECT_EQ(soldier.GetThreatDistanceCost(a, b), 10.0f);
  EXPECT_EQ(soldier.GetThreatDistanceCost(a, far), 1000.0f);
}

TEST_F(AIActorTest, InitSetsTheFlagsAndTheTuningsViewCone) {
  CAISoldier& soldier = NewSoldier();
  // These flags are set beforehand to show that Init replaces the whole word rather than adding to
  // it.
  soldier.actor_flags = kActorFacingOverride | kActorFlag8;
  soldier.Init(3);
  EXPECT_EQ(soldier.actor_flags, static_cast<uint32_t>(kActorFlag1 | kActorActive | kActorOnFoot));
  EXPECT_EQ(soldier.side, 3);
  EXPECT_EQ(soldier.view_cone, CAITuning::Get().Float(kAITuningScanningFovDot));
  EXPECT_EQ(soldier.record.strength, 1.0f);
  EXPECT_NE(soldier.threat_list.scan_ticket, 0u);
}

TEST_F(AIActorTest, SavedListsAndStatesReadBackAndABadStateIsRefused) {
  CAISoldier& soldier = NewSoldier();
  CAIActionHandle handles[3];
  for (int i = 0; i < 3; ++i) {
    QueueProbe(soldier, &handles[i]);
    soldier.AddAction(handles[i], i, nullptr, false);
  }
  // One update starts all three heads, so the saved list states are kListRunning and not just the
  // initial value.
  soldier.Update(0.033f);
  soldier.stress = 2.5f;
  CBitBuffer buffer(4096);
  // Passes 2 and 4 write and passes 3 and 5 read the same data back. The reads must follow the
  // order of the writes, as both share one buffer position.
  for (int pass : {2, 4}) ASSERT_TRUE(soldier.SerializeActor(buffer, pass));
  const uint32_t written = buffer.GetPosition();

  TestSoldier copy;
  ASSERT_TRUE(buffer.SetPosition(0));
  for (int pass : {3, 5}) ASSERT_TRUE(copy.soldier.SerializeActor(buffer, pass));
  // Ending on the same bit shows that the reader consumed exactly as much as was written.
  EXPECT_EQ(buffer.GetPosition(), written);
  EXPECT_EQ(copy.soldier.stress, 2.5f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copy.soldier.GetListHead(i), handles[i]);
    EXPECT_EQ(copy.soldier.ListState(i), kListRunning);
  }
  EXPECT_EQ(copy.soldier.GetSyncChecksum(), soldier.GetSyncChecksum());
  // The copy lets go of the handles without touching the actions it never held.
  for (int list = 0; list < CAIActor::kListCount; ++list) copy.soldier.List(list).Clear();

  // A list state outside 0..3 refuses the read.
  CBitBuffer bad(4096);
  ASSERT_TRUE(soldier.SerializeActor(bad, 4));
  // These 176 bits come before the first list state in pass 4. If a field is added ahead of it or
  // changes width, this sum must change too, or the write below lands in another field.
  const uint32_t state_position = 32 + 32 + 32 + 16 + 32 + 32;
  ASSERT_TRUE(bad.SetPosition(state_position));
  // 4 is the first value past the valid range, written over the state in its full 32 bits.
  bad.WriteBits(4, 32);
  ASSERT_TRUE(bad.SetPosition(0));
  TestSoldier refused;
  EXPECT_FALSE(refused.soldier.SerializeActor(bad, 5));
}

TEST_F(AIActorTest, AUnitAndItsAISoldierFindEachOther) {
  CAISoldier& soldier = NewSoldier();
  CGameObject* unit = soldier.GetUnit();
  EXPECT_EQ(GetUnitAISoldier(unit), &soldier);
  EXPECT_EQ(GetAISoldierUnit(&soldier), unit);
  // A unit without an actor, an object that is no unit, and null find nothing.
  CGameObject bare;
  EXPECT_EQ(GetUnitAISoldier(&bare), nullptr);
  // The AI soldier is itself a game object, so the call compiles, but it is not a unit and has no
  // soldier to give.
  EXPECT_EQ(GetUnitAISoldier(&soldier), nullptr);
  EXPECT_EQ(GetUnitAISoldier(nullptr), nullptr);
  EXPECT_EQ(GetAISoldierUnit(nullptr), nullptr);
}

// One frame of the unit timers on a soldier with a core: which of the core's
// score times (the ratings' counters) and of the unit's timers it raises.
TEST_F(AIActorTest, TheFramesStateRaisesTheCoresScoreTimes) {
  struct Case {
    const char* name;
    bool contact;
    bool busy;
    bool exposed;
    bool firing;
    int32_t target_cover;  // the target's cover against the soldier
    // unit, contact, action, before contact, cover, cover lost, ammo, ammo lost
    float times[CCore::kScoreTimes];
    float exposed_target;  // the unit's exposed-target timer
  };
  // A half is exact in binary, so the timers can be compared without a tolerance.
  const float t = 0.5f;
  // Cover and lost cover count only during contact, which is why standing in the open without a
  // target adds neither. Ammo counts whenever the soldier fires, but lost ammo and the
  // exposed-target timer also need a target, whose cover decides between them: 4 gives lost ammo,
  // 1 gives the timer.
  const Case cases[] = {
      {"idle", false, false, false, false, 1, {t, 0, 0, t, 0, 0, 0, 0}, 0},
      {"an action running", false, true, false, false, 1, {t, 0, t, t, 0, 0, 0, 0}, 0},
      {"the open, no contact", false, false, true, false, 1, {t, 0, 0, t, 0, 0, 0, 0}, 0},
      {"contact in cover", true, false, false, false, 1, {t, t, 0, t, t, 0, 0, 0}, 0},
      {"contact in the open", true, false, true, false, 1, {t, t, 0, t, t, t, 0, 0}, 0},
      {"firing at an exposed target", true, false, false, true, 1, {t, t, 0, t, t, 0, t, 0}, t},
      {"firing into full cover", true, false, false, true, 4, {t, t, 0, t, t, 0, t, t}, 0},
      {"firing with no target", false, false, false, true, 4, {t, 0, 0, t, 0, 0, t, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSoldier own;
    CAISoldier& soldier = own.soldier;
    CCore core(0x534F4C44u, &soldier);
    soldier.core = &core;
    TestSoldier enemy;
    CCore enemy_core(0x454E454Du, &enemy.soldier);
    enemy.soldier.core = &enemy_core;
    enemy.soldier.cover_level_override = c.target_cover;
    // The soldier's own cover is full whatever the target's: the target's
    // cover is the one that counts.
    soldier.cover_level_override = kCoverFull;
    if (c.contact) {
      CAIThreatEntry entry;
      entry.target_id = enemy_core.entity_id;
      soldier.threat_list.Add(entry);
      ASSERT_NE(soldier.threat_list.GetPrimaryTarget(), nullptr);
    }
    CAIActionHandle handle;
    if (c.busy) {
      QueueProbe(soldier, &handle);
      // Being queued is enough to count as action time; no update has started the probe.
      soldier.AddAction(handle, 0, nullptr, false);
    }
    // This flag is what makes the frame count as time out of cover, and kRecordHeld below is what
    // makes it count as firing.
    if (c.exposed) soldier.record.flags |= kRecordWearsUnderFire;
    if (c.firing) soldier.record.flags |= kRecordHeld;
    soldier.AccumulateUnitTimers(t);
    for (int i = 0; i < CCore::kScoreTimes; ++i) EXPECT_EQ(core.score_times[i], c.times[i]) << "time " << i;
    EXPECT_EQ(own.unit.stats.total, t);
    EXPECT_EQ(own.unit.stats.exposed_target, c.exposed_target);
    // Locals are destroyed in reverse order, so the core goes before the soldier. Emptying the
    // lists here leaves the soldier's destructor no actions to end at that point.
    for (int list = 0; list < CAIActor::kListCount; ++list) soldier.List(list).Clear();
    soldier.threat_list.Clear();
  }
}

// The time before contact ends with the first frame that has a primary
// target, and the two stay apart afterwards; a loaded core whose contact
// time is already counted does not count time before contact again.
TEST_F(AIActorTest, TimeBeforeContactEndsWithTheFirstContact) {
  CAISoldier& soldier = NewSoldier();
  CCore core(0x534F4C44u, &soldier);
  soldier.core = &core;
  CAISoldier& enemy = NewSoldier();
  CCore enemy_core(0x454E454Du, &enemy);
  enemy.core = &enemy_core;
  soldier.AccumulateUnitTimers(1.0f);
  soldier.AccumulateUnitTimers(1.0f);
  CAIThreatEntry entry;
  entry.target_id = enemy_core.entity_id;
  soldier.threat_list.Add(entry);
  // The frame that makes contact counts on both sides: before contact gets 1 + 1 + 0.25 = 2.25 and
  // contact gets 0.25. The last second, after the target is gone, goes to the unit time alone,
  // making 3.25.
  soldier.AccumulateUnitTimers(0.25f);
  soldier.threat_list.Clear();
  soldier.AccumulateUnitTimers(1.0f);
  EXPECT_EQ(core.score_times[CCore::kUnitTime], 3.25f);
  EXPECT_EQ(core.score_times[CCore::kTimeBeforeContact], 2.25f);
  EXPECT_EQ(core.score_times[CCore::kContactTime], 0.25f);

  CCore loaded(0x4C4F4144u, nullptr);
  // A contact time above zero is the only sign that contact has happened, so setting it stands for
  // a saved game in which it had.
  loaded.score_times[CCore::kContactTime] = 3.0f;
  soldier.core = &loaded;
  soldier.AccumulateUnitTimers(1.0f);
  EXPECT_EQ(loaded.score_times[CCore::kTimeBeforeContact], 0.0f);
  EXPECT_EQ(loaded.score_times[CCore::kUnitTime], 1.0f);
  soldier.core = &core;
}

TEST(AISharedFunctions, SquareTargetFlagsAndTeamFlagTests) {
  // Height is ignored, as the 50 shows. Each of the other axes is tested by itself with the edge
  // included, so a corner at (1, -1) is inside although it is about 1.41 away.
  EXPECT_TRUE(AIWithinSquare(Vector3{0, 0, 0}, Vector3{1, 50, -1}, 1.0f));
  EXPECT_FALSE(AIWithinSquare(Vector3{0, 0, 0}, Vector3{1.01f, 0, 0}, 1.0f));
  CAITarget target;
  EXPECT_FALSE(AITargetFlagsTest(target));  // 0xC00 after the reset
  // Any one of these four bits is enough to pass, on top of the 0xC00 that fails by itself.
  for (uint32_t flag : {0x1u, 0x4u, 0x10u, 0x100u}) {
    target.flags = 0xC00 | flag;
    EXPECT_TRUE(AITargetFlagsTest(target)) << flag;
  }
  target.flags = 0x10000 | 0x8 | 0x2;
  EXPECT_FALSE(AITargetFlagsTest(target));
  CAITeam team(1);
  // 0x30 is 0x10 and 0x20 together. While 0x20 is set the call leaves 0x10 in place; with 0x10
  // alone it clears it.
  team.team_flags = 0x30;
  team.ClearFlag10();
  EXPECT_EQ(team.team_flags, 0x30u);
  team.team_flags = 0x10;
  team.ClearFlag10();
  EXPECT_EQ(team.team_flags, 0u);
}

}  // namespace
