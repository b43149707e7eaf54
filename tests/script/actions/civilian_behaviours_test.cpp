// The civilian behaviours on an empty level: their keys, the unit list
// (a core, a group, an encounter's group), one unit's chain of callbacks
// cancelled by its argument, the conversation circle and turn, the moving
// civilian's steps, the idle group's choices, conversation groups and
// respawn chain, and the idle group's saved share.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "rules/side_relations.h"
#include "script/actions/civ_behaviour.h"
#include "script/actions/civilian_kinds.h"
#include "script/actions/civilian_script_test_support.h"
#include "script/actions/spawn_encounter_behaviours.h"
#include "script/npc/civilian_script.h"
#include "script/npc/group_manager.h"
#include "script/npc/unit_script_test_support.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/manual_trigger.h"
#include "script/timer_trigger.h"
#include "script/waypoint_path.h"

namespace {

// Drives civilian behaviours mostly by calling their methods directly instead of running frames,
// so each step can be checked by itself. Behaviours are loaded from descriptor keys or created
// bare, then activated, which resolves their units, points and paths by name; those must therefore
// be registered first. The effects are read from the civilians' state and from the script
// manager's list of pending callbacks, where a cancelled record stays in place with a mark. Saved
// shares are written with mode 4 and read with mode 5, and a refused read raises a load fault that
// the test collects. Behaviours made with NewBehaviour are released by the test.
Matrix44 PointAt(float x, float y, float z) {
  Matrix44 matrix{};
  matrix.m[0] = 1.0f;
  matrix.m[5] = 1.0f;
  matrix.m[10] = 1.0f;
  matrix.m[15] = 1.0f;
  matrix.m[12] = x;
  matrix.m[13] = y;
  matrix.m[14] = z;
  return matrix;
}

class CivilianBehavioursTest : public CivilianScriptTest {
 protected:
  // The header text selects the descriptor, so Kind has to be the class which that descriptor
  // creates.
  template <class Kind>
  static Kind* Record(const char* header, const char* name, const std::vector<std::string>& params) {
    return LoadBehaviourRecord<Kind>(header, name, params);
  }
  // Counts the records bound to both this script and this callback. Cancelled ones can still be in
  // the list, so the mark has to be checked as well.
  static size_t LiveOf(const CScript* script, uint32_t callback) {
    size_t count = 0;
    const CScriptCallback* wanted = CScriptManager::FindCallback(callback);
    for (const CPendingCallback* record : CScriptManager::Get().PendingCallbacks())
      count += record->cancelled == 0 && record->bound.IsSame(script, wanted) ? 1 : 0;
    return count;
  }
};

// Flags do not share one rule: Reactions = 2 is on because any value but 0 counts, while
// HaveConversation = 2 is off because only 1 does. The threat distance is not given, so its
// default of 15 shows.
TEST_F(CivilianBehavioursTest, KeysFollowTheirRulesAndTheIdleGroupHasItsDefaults) {
  auto* idle = Record<CCivIdle>("[CCivIdleDescriptor]", "crowd",
                                {"Reactions = 2", "Emotions = 0", "HaveConversation = 2", "UseCellphones = 1",
                                 "RunWalk = 0.25", "FriendlyTo = 1"});
  ASSERT_NE(idle, nullptr);
  EXPECT_TRUE(idle->Reactions()) << "any value but 0";
  EXPECT_FALSE(idle->Emotions());
  EXPECT_FALSE(idle->HaveConversation()) << "only 1 counts";
  EXPECT_TRUE(idle->UseCellphones());
  EXPECT_FLOAT_EQ(idle->ThreatDistance(), 15.0f);
  EXPECT_FLOAT_EQ(idle->RunProbability(), 0.25f);
  // Giving FriendlyTo makes the group replace its hostile mask with that of the named side, here
  // side 1.
  EXPECT_TRUE(idle->OverridesHostileMask());
  EXPECT_EQ(idle->GetHostileMask(), CSideRelations::Get().GetHostileMask(1));

  struct PostureCase {
    const char* word;
    int32_t posture;
  };
  // An unknown word such as "Dance" gives posture 0, the same as "Stand".
  const PostureCase postures[] = {{"Stand", 0}, {"kneel", 3}, {"Dance", 0}};
  for (const PostureCase& c : postures) {
    auto* still = Record<CCivStatic>("[CCivStaticDescriptor]", "still", {std::string("Posture = ") + c.word});
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->Posture(), c.posture) << c.word;
    EXPECT_FALSE(still->Emotions());
    EXPECT_FALSE(still->Reactions());
  }
  struct EmotionCase {
    const char* name;
    int32_t level;
  };
  // A name outside the five levels, such as "none", gives 2, the level of "Neutral".
  const EmotionCase emotions[] = {{"Hostile", 0}, {"unfriendly", 1}, {"Neutral", 2}, {"Friendly", 3},
                                  {"Enamored", 4}, {"none", 2}};
  for (const EmotionCase& c : emotions) EXPECT_EQ(CivEmotionLevel(CrcString(0, c.name)), c.level) << c.name;

  auto* path = Record<CCivMoveToPoint>("[CCivPathDescriptor]", "walk",
                                       {"Speed = run", "StayActiveOnDestination = 2",
                                        "Animation = " + std::string(120, 'a')});
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->Speed(), 1);
  EXPECT_EQ(std::string(path->PrefixAnimation()), "none");
  // The 120 characters are cut to one less than the capacity, which leaves room for the
  // terminating zero.
  EXPECT_EQ(std::string(path->Animation()).size(), CCivMoveToPoint::kAnimationCapacity - 1) << "cut to the buffer";
}

// "market" is no core and no group but an encounter whose Group key names "villagers", so it
// yields the same two units. An empty group and an unknown name both give an empty list, and
// activation still succeeds.
TEST_F(CivilianBehavioursTest, UnitsResolveFromACoreThenAGroupThenAnEncountersGroup) {
  CCore* solo = AddUnit("solo", nullptr, 1);
  CCore* a = AddUnit("a", nullptr, 1);
  CCore* b = AddUnit("b", nullptr, 1);
  CGroupManager::Get().GetOrCreateGroup(CrcString(0, "empty"));
  CGroupManager::Group& villagers = CGroupManager::Get().GetOrCreateGroup(CrcString(0, "villagers"));
  villagers.AddUnit(a);
  villagers.AddUnit(b);
  ASSERT_NE(Record<CCreateSpawnEncounter>("[CCreateSpawnEncounterDescriptor]", "market", {"Group = villagers"}),
            nullptr);
  struct Case {
    const char* unit;
    std::vector<CCore*> expected;
  };
  const Case cases[] = {{"solo", {solo}}, {"villagers", {a, b}}, {"market", {a, b}}, {"empty", {}}, {"nobody", {}}};
  for (const Case& c : cases) {
    auto* emotion = Record<CCivEmotion>("[CCivEmotionDescriptor]", "mood", {std::string("Unit = ") + c.unit});
    ASSERT_NE(emotion, nullptr);
    EXPECT_TRUE(emotion->OnActivate());
    EXPECT_EQ(emotion->Units(), c.expected) << c.unit;
    // Resolved once: a unit that joins the group later is not taken.
    villagers.AddUnit(solo);
    // The second activation must keep the first list, although "solo" is now in the group that two
    // of the rows resolve to.
    emotion->OnActivate();
    EXPECT_EQ(emotion->Units(), c.expected) << c.unit;
    // The group is put back to a and b so that the next row starts from the same members.
    villagers.RemoveUnit(solo);
    // Where two units were resolved, b is the second and has index 1. In the other rows it is not
    // in the list, which gives -1.
    EXPECT_EQ(emotion->FindUnitIndex(CrcString(0, "b")), c.expected.size() == 2 ? 1 : -1);
  }
}

// The order in which the records are scheduled is what the test is about. The cancel looks for the
// first live record of the named callback and, from there on, marks each record of the object that
// has the given argument, whichever callback it is for.
TEST_F(CivilianBehavioursTest, CancellingOneUnitsChainStartsAtTheCallbacksFirstLiveRecord) {
  CCore* one = AddUnit("one", nullptr, 1);
  CCore* two = AddUnit("two", nullptr, 1);
  auto* idle = NewBehaviour<CCivIdle>("crowd");
  CScriptManager& manager = CScriptManager::Get();
  // Nothing updates the manager in this test, so the timer does not run out and only the cancel
  // calls change the records.
  const CTrigger never = CTimerTrigger::Create(100.0f, false, false, false);
  auto schedule = [&](uint32_t callback, CCore* unit) {
    CPendingCallback* record = idle->ScheduleCallback(callback, never, 0.0f);
    // The attached unit is the argument that the cancel compares.
    record->attached = unit;
    return record;
  };
  // Before the first live OnRespawn: kept even with the same argument.
  CPendingCallback* early = schedule(CCivIdle::kOnWaitForCalmCallback, one);
  CPendingCallback* respawn_one = schedule(CCivIdle::kOnRespawnCallback, one);
  CPendingCallback* respawn_two = schedule(CCivIdle::kOnRespawnCallback, two);
  CPendingCallback* later = schedule(CCivIdle::kOnWaitForRespawnCallback, one);
  EXPECT_TRUE(manager.CancelCallbackWithArg(idle, CCivIdle::kOnRespawnCallback, one));
  EXPECT_EQ(early->cancelled, 0);
  EXPECT_EQ(respawn_one->cancelled, 1);
  EXPECT_EQ(respawn_two->cancelled, 0);
  EXPECT_EQ(later->cancelled, 1) << "any callback of the object with that argument";
  EXPECT_FALSE(manager.CancelCallbackWithArg(idle, CCivIdle::kOnDespawnCallback, one)) << "no live record";
  EXPECT_FALSE(manager.CancelCallbackWithArg(idle, CrcString(0, "CCivIdle::Nothing"), one));
  // The search now starts at the second unit's respawn record, the first one still live. No live
  // record for the first unit follows it, and the early one lies before it, so nothing is marked
  // and the result is false.
  EXPECT_FALSE(manager.CancelCallbackWithArg(idle, CCivIdle::kOnRespawnCallback, one)) << "already marked";
  idle->ReleaseFromGroup();
}

// Places are spread evenly over a circle whose circumference allows 1.8 per unit. Four units give
// 7.2 / (2 * pi), a radius of about 1.146. Index 0 lies on +x, index 1 a quarter turn on at +z,
// and each facing points back at the centre at unchanged height.
TEST_F(CivilianBehavioursTest, TheConversationCircleFacesItsCentreAndOneUnitTalksATurn) {
  struct PlaceCase {
    int32_t index;
    int32_t count;
    Vector3 point;
    Vector3 facing;
  };
  const float r4 = 4.0f * 1.8f / (2.0f * 3.14159265f);
  const PlaceCase places[] = {{0, 4, {10.0f + r4, 1.0f, 5.0f}, {-1.0f, 0.0f, 0.0f}},
                              {1, 4, {10.0f, 1.0f, 5.0f + r4}, {0.0f, 0.0f, -1.0f}},
                              {2, 4, {10.0f - r4, 1.0f, 5.0f}, {1.0f, 0.0f, 0.0f}}};
  for (const PlaceCase& c : places) {
    Vector3 point;
    Vector3 facing;
    CCivConversation::CirclePlace(Vector3{10.0f, 1.0f, 5.0f}, c.index, c.count, point, facing);
    EXPECT_NEAR(point.x, c.point.x, 1e-4f) << c.index;
    EXPECT_NEAR(point.y, c.point.y, 1e-4f) << c.index;
    EXPECT_NEAR(point.z, c.point.z, 1e-4f) << c.index;
    EXPECT_NEAR(facing.x, c.facing.x, 1e-4f) << c.index;
    EXPECT_NEAR(facing.z, c.facing.z, 1e-4f) << c.index;
  }
  EXPECT_NEAR(r4, 1.1459156f, 1e-5f);

  // Units are scanned in order. Kind 0 adds the index to the idlers, 10 or 11 makes that unit the
  // talker and ends the scan, and the other kinds used here are skipped. In {0, 10, 0, 11} the
  // scan stops at index 1, so the idle unit at index 2 is not listed.
  struct TurnCase {
    std::vector<int32_t> kinds;
    int32_t talker;
    std::vector<int32_t> idlers;
  };
  const TurnCase turns[] = {
      {{0, 10, 0, 11}, 1, {0}},     // the first talker ends the turn
      {{-1, 0, 11, 10}, 2, {1}},    // units not taking part are passed over
      {{0, 6, 0}, -1, {0, 2}},      // nobody holds: all idle, nobody talks
      {{9, 4}, -1, {}},             // other kinds are left alone
  };
  for (const TurnCase& c : turns) {
    std::vector<int32_t> idlers;
    EXPECT_EQ(CCivConversation::ConversationTurn(c.kinds, idlers), c.talker);
    EXPECT_EQ(idlers, c.idlers);
  }
}

TEST_F(CivilianBehavioursTest, AConversationSpeaksHalfASecondAfterAJoinThenEveryPointEightAndStopsWhenOneLeaves) {
  // The Location key refers to this point by name, so it has to exist before the conversation is
  // activated.
  CScriptManager::Get().AddNamedPoint(PointAt(0.0f, 0.0f, 0.0f), CrcString(0, "well"));
  CCivilianScript* first = Civilian("c1");
  CCivilianScript* second = Civilian("c2");
  CGroupManager::Group& talkers = CGroupManager::Get().GetOrCreateGroup(CrcString(0, "talkers"));
  talkers.AddUnit(first->Core());
  talkers.AddUnit(second->Core());
  auto* talk = Record<CCivConversation>("[CCivConversationDescriptor]", "chat", {"Unit = talkers", "Location = well"});
  ASSERT_NE(talk, nullptr);
  ASSERT_TRUE(talk->OnActivate());
  talk->Activate(true);
  EXPECT_TRUE(talk->Started());
  EXPECT_EQ(first->State().behavior, talk);
  EXPECT_EQ(second->State().behavior, talk);
  // Each civilian that joined placed itself and asked for the first turn.
  EXPECT_EQ(LiveOf(talk, CCivConversation::kOnSpeakCallback), 2u);
  // One unit leaving cancels the entries of both, since the entries belong to the conversation and
  // not to a unit.
  talk->OnUnitLeft(second->Core());
  EXPECT_EQ(LiveOf(talk, CCivConversation::kOnSpeakCallback), 0u) << "every entry of the behaviour goes";
  talk->OnUnitJoined(first->Core());
  EXPECT_EQ(LiveOf(talk, CCivConversation::kOnSpeakCallback), 1u);
  // The entry made by the join is still waiting when the turn is called by hand. The count must
  // stay at 1, or each further turn would multiply the chain.
  talk->OnSpeak();
  EXPECT_EQ(LiveOf(talk, CCivConversation::kOnSpeakCallback), 1u) << "one periodic entry";
  talk->ReleaseUnits();
  EXPECT_EQ(first->State().state, kCivIdle);
  EXPECT_EQ(second->State().state, kCivIdle);
}

// Each step does its work, stores the number of the next step and schedules the callback that will
// run it. The test plays the part of the script manager and calls the steps in turn, without
// waiting for their triggers.
TEST_F(CivilianBehavioursTest, AMovingCivilianRunsItsStepsToTheHandOver) {
  CScriptManager::Get().AddNamedPoint(PointAt(4.0f, 0.0f, 0.0f), CrcString(0, "stall"));
  CCivilianScript* walker = Civilian("walker");
  auto* path = Record<CCivMoveToPoint>("[CCivPathDescriptor]", "to_stall",
                                       {"Unit = walker", "PointName = stall", "PrefixAnimation = civ_wave",
                                        "StayActiveOnDestination = 1", "SetTrigger = at_stall"});
  ASSERT_NE(path, nullptr);
  AddManual("at_stall");
  ASSERT_TRUE(path->OnActivate());
  path->Activate(true);
  EXPECT_EQ(walker->State().behavior, path);
  // Joining (the civilian took the behaviour) is step 0: the prefix clip
  // waits for the civilian to be free.
  EXPECT_EQ(path->Step(), 1);
  EXPECT_EQ(LiveOf(path, CCivMoveToPoint::kOnPrefixAnimationCallback), 1u);
  struct StepCase {
    const char* what;
    std::function<void()> run;
    int32_t step;
    uint32_t pending;
  };
  // Each row gives the step number stored after the call and the callback that must then be
  // waiting.
  const StepCase steps[] = {
      {"prefix", [&] { path->OnPrefixAnimation(); }, 2, CCivMoveToPoint::kOnMoveCallback},
      {"move", [&] { path->OnMove(); }, 3, CCivMoveToPoint::kOnAnimateCallback},
      {"animate", [&] { path->OnAnimate(); }, 4, CCivMoveToPoint::kOnChangeCallback},
  };
  for (const StepCase& c : steps) {
    c.run();
    EXPECT_EQ(path->Step(), c.step) << c.what;
    EXPECT_GE(LiveOf(path, c.pending), 1u) << c.what;
  }
  // The last step hands over: the step number returns to 0 and the trigger named by SetTrigger
  // becomes true.
  path->OnChange();
  EXPECT_EQ(path->Step(), 0);
  bool value = false;
  EXPECT_TRUE(CManualTrigger::GetValueByName(CrcString(0, "at_stall"), value) && value);
  // The step is saved as 8 bits; a step past 5 is refused.
  CBitBuffer values(8);
  // The value 7 fits into the 8 bits but is past the last valid step, so the range check has to
  // catch it, not the stream's length.
  values.WriteBits(7, 8);
  values.SetPosition(0);
  path->Serialize(values, 5);
  EXPECT_TRUE(TakeScriptLoadFault());
  path->ReleaseUnits();
}

TEST_F(CivilianBehavioursTest, TheIdleGroupChoosesActivitiesAndPointsByItsDraws) {
  struct ActivityCase {
    float r;
    bool conversation;
    bool phones;
    int32_t activity;
  };
  const ActivityCase cases[] = {
      {0.49f, true, true, 0},  {0.5f, true, true, 3},   {0.6666f, true, true, 3}, {0.67f, true, true, 2},
      {0.8333f, true, true, 2}, {0.84f, true, true, 1}, {0.7f, false, false, 1},  {0.2f, false, false, 0},
      {0.74f, true, false, 3}, {0.76f, true, false, 1}, {0.74f, false, true, 2},  {0.99f, false, true, 1},
  };
  for (const ActivityCase& c : cases)
    EXPECT_EQ(CCivIdle::IdleActivityFor(c.r, c.conversation, c.phones), c.activity)
        << c.r << " " << c.conversation << c.phones;

  CWaypointPath idle_path;
  idle_path.name_hash = CrcString(0, "idle_walk");
  for (float x : {1.0f, 2.0f, 3.0f}) idle_path.waypoints.push_back(CWaypoint{{x, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0});
  CScriptManager::Get().AddPath(std::move(idle_path));
  // Probabilities of 0 and 1 make the choice to run certain, so it can be checked although the
  // waypoint is drawn at random.
  for (const char* run_walk : {"RunWalk = 0.0", "RunWalk = 1.0"}) {
    auto* idle = Record<CCivIdle>("[CCivIdleDescriptor]", "crowd", {"IdlePath = idle_walk", run_walk});
    ASSERT_TRUE(idle->OnActivate());
    // Which waypoint comes up is left open; each of the repeated picks only has to be one of the
    // three.
    for (int i = 0; i < 8; ++i) {
      Vector3 point;
      Vector3 direction;
      bool run = false;
      ASSERT_TRUE(idle->PickIdlePoint(point, direction, run));
      EXPECT_TRUE(point.x == 1.0f || point.x == 2.0f || point.x == 3.0f);
      EXPECT_EQ(run, idle->RunProbability() > 0.5f) << run_walk;
    }
  }
  // Unknown path names do not make the activation fail. They show only later, when the picks
  // return false and leave the caller's run flag untouched.
  auto* lost = Record<CCivIdle>("[CCivIdleDescriptor]", "lost", {"IdlePath = nowhere", "HidePath = nowhere"});
  ASSERT_TRUE(lost->OnActivate());
  Vector3 point;
  Vector3 direction;
  bool run = true;
  EXPECT_FALSE(lost->PickIdlePoint(point, direction, run));
  EXPECT_TRUE(run) << "left as the caller set it";
  EXPECT_FALSE(lost->PickEncounterPathStart(point, direction));
  EXPECT_EQ(lost->FindUnitGroup(), nullptr);
}

TEST_F(CivilianBehavioursTest, ConversationGroupsAndTheRespawnChainLiveAndSaveWithTheIdleGroup) {
  CCore* one = AddUnit("one", nullptr, 1);
  CCore* two = AddUnit("two", nullptr, 1);
  auto* idle = Record<CCivIdle>("[CCivIdleDescriptor]", "crowd", {"Respawn = 1", "ThreatDistance = 10"});
  ASSERT_NE(idle, nullptr);
  // The new group already holds the unit that started it, so adding the second gives the members
  // one and two, in that order.
  CCivConversationGroup* group = idle->StartConversation(one);
  ASSERT_NE(group, nullptr);
  group->members.push_back(two);
  EXPECT_EQ(idle->StartConversation(nullptr), nullptr);
  EXPECT_EQ(idle->FindConversationGroup(two), group);
  idle->AddRespawnRecord(Vector3{1.0f, 2.0f, 3.0f}, one, 1);
  // A record without a unit is dropped, so there is nobody to bring back and no second waiting
  // callback.
  idle->AddRespawnRecord(Vector3{0.0f, 0.0f, 0.0f}, nullptr, 0);
  ASSERT_EQ(idle->RespawnRecords().size(), 1u);
  EXPECT_EQ(LiveOf(idle, CCivIdle::kOnWaitForRespawnCallback), 1u);

  CBitBuffer values(256);
  idle->Serialize(values, 4);
  auto* copy = NewBehaviour<CCivIdle>("copy");
  // The same buffer is rewound, so the copy reads exactly what the idle group wrote.
  values.SetPosition(0);
  copy->Serialize(values, 5);
  EXPECT_FALSE(TakeScriptLoadFault());
  ASSERT_EQ(copy->RespawnRecords().size(), 1u);
  // The unit comes back as the same live core, not as a new one.
  EXPECT_EQ(copy->RespawnRecords()[0].unit, one);
  EXPECT_FLOAT_EQ(copy->RespawnRecords()[0].position.z, 3.0f);
  ASSERT_EQ(copy->ConversationGroups().size(), 1u);
  EXPECT_EQ(copy->ConversationGroups()[0]->members, (std::vector<CCore*>{one, two}));
  // Only the validity of the two event handles is compared, not that they refer to the same event.
  EXPECT_EQ(CCinematicHandle::IsValid(copy->ConversationGroups()[0]->event), CCinematicHandle::IsValid(group->event));

  // A count the bits left cannot hold is refused and nothing is made.
  CBitBuffer bad(8);
  // The first 32 bits are read as a count. 0x7FFFFFFF entries cannot fit into the 4 bytes that
  // remain, so the count must be refused before it is used to make anything.
  bad.WriteBits(0x7FFFFFFFu, 32);
  bad.SetPosition(0);
  auto* refused = NewBehaviour<CCivIdle>("refused");
  refused->Serialize(bad, 5);
  EXPECT_TRUE(TakeScriptLoadFault());
  EXPECT_TRUE(refused->RespawnRecords().empty());

  idle->LeaveConversation(one);
  EXPECT_EQ(idle->ConversationGroups().size(), 1u);
  idle->LeaveConversation(two);
  EXPECT_TRUE(idle->ConversationGroups().empty()) << "the last member takes the group with it";
  // Ending the respawning turns the option off, drops the records and cancels the waiting callback
  // together, so no callback is left to work on an empty list.
  idle->OnEndRespawning();
  EXPECT_FALSE(idle->Respawns());
  EXPECT_TRUE(idle->RespawnRecords().empty());
  EXPECT_EQ(LiveOf(idle, CCivIdle::kOnWaitForRespawnCallback), 0u);
  copy->ReleaseFromGroup();
  refused->ReleaseFromGroup();
}

}  // namespace

namespace {

// Every cut of a written idle-group share is refused, names the behaviour
// and leaves the loading behaviour's own respawn records and conversation
// groups as they were; the whole share replaces them.
TEST_F(CivilianBehavioursTest, ACutIdleGroupShareIsRefusedAndKeepsTheRecordsAndGroupsItHad) {
  // The loader's own record and group differ from the written ones in count, unit and position, so
  // even a partly applied load would show. To pass, the whole share has to be read and checked
  // before any of it replaces what is there.
  CCore* one = AddUnit("one", nullptr, 1);
  CCore* two = AddUnit("two", nullptr, 1);
  CCore* three = AddUnit("three", nullptr, 1);
  auto* idle = Record<CCivIdle>("[CCivIdleDescriptor]", "crowd", {"Respawn = 1"});
  auto* loader = Record<CCivIdle>("[CCivIdleDescriptor]", "loader", {"Respawn = 1"});
  ASSERT_NE(idle, nullptr);
  ASSERT_NE(loader, nullptr);
  idle->AddRespawnRecord(Vector3{1.0f, 2.0f, 3.0f}, one, 1);
  idle->AddRespawnRecord(Vector3{-4.0f, 0.5f, 6.0f}, two, 0);
  idle->StartConversation(one)->members.push_back(two);
  idle->StartConversation(three);
  loader->AddRespawnRecord(Vector3{9.0f, 9.0f, 9.0f}, three, 1);
  loader->StartConversation(two);

  CBitBuffer written(256);
  idle->Serialize(written, 4);
  const uint32_t bits = written.GetPosition();
  // The position counts bits, so it is rounded up to whole bytes: 17 bits would need (17 + 7) / 8
  // = 3 bytes.
  const size_t whole = (bits + 7) / 8;
  ASSERT_GT(whole, 2u);
  // Each proper prefix is tried, from one byte up to one byte short of the whole, so the cut falls
  // inside the counts, the records and the groups in turn.
  for (size_t bytes = 1; bytes < whole; ++bytes) {
    SCOPED_TRACE(bytes);
    // The bytes are copied into a vector of exactly the cut length, so a read past the end would
    // leave the allocation instead of finding the rest of the share.
    std::vector<uint8_t> cut(written.Data(), written.Data() + bytes);
    CBitBuffer stream(cut.data(), cut.size(), false);
    loader->Serialize(stream, 5);
    EXPECT_TRUE(TakeScriptLoadFault());
    ASSERT_EQ(loader->RespawnRecords().size(), 1u);
    EXPECT_EQ(loader->RespawnRecords()[0].unit, three);
    EXPECT_FLOAT_EQ(loader->RespawnRecords()[0].position.x, 9.0f);
    ASSERT_EQ(loader->ConversationGroups().size(), 1u);
    EXPECT_EQ(loader->ConversationGroups()[0]->members, std::vector<CCore*>{two});
  }

  std::vector<uint8_t> full(written.Data(), written.Data() + whole);
  CBitBuffer stream(full.data(), full.size(), false);
  loader->Serialize(stream, 5);
  EXPECT_FALSE(TakeScriptLoadFault());
  // The reader must use exactly as many bits as were written, or whatever follows this share in a
  // save would be read from the wrong place.
  EXPECT_EQ(stream.GetPosition(), bits);
  ASSERT_EQ(loader->RespawnRecords().size(), 2u);
  EXPECT_EQ(loader->RespawnRecords()[1].unit, two);
  EXPECT_FLOAT_EQ(loader->RespawnRecords()[1].position.x, -4.0f);
  // The loader's earlier record and group are gone, not merged, and the loaded ones keep the order
  // in which they were written.
  ASSERT_EQ(loader->ConversationGroups().size(), 2u);
  EXPECT_EQ(loader->ConversationGroups()[0]->members, (std::vector<CCore*>{one, two}));
  EXPECT_EQ(loader->ConversationGroups()[1]->members, std::vector<CCore*>{three});
}

}  // namespace
