// The AI-action commands of the human script and its threat, team and world
// operations: the requests they queue and the answers they give.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_actions.h"
#include "ai/ai_manager.h"
#include "ai/core_registry.h"
#include "characters/soldier.h"
#include "core/text/crc_string.h"
#include "foundation/class_table.h"
#include "script/npc/human_script.h"
#include "script/npc/script_fire_requests.h"
#include "script/npc/unit_script_test_support.h"
#include "script/waypoint_path.h"

namespace {

// Fixture for the action commands: it joins a body, an AI soldier and a SoldierScript by hand, so
// a test can call one command and read the request it queued straight from the soldier's lists.
// The helpers below look handles up in the action manager and pass over finished actions, so
// nothing here needs a frame to run.
class HumanActionsTest : public UnitScriptTest {
 protected:
  void SetUp() override {
    UnitScriptTest::SetUp();
    // The body and the soldier must both exist and be joined before the script is made, since the
    // script is created for that soldier. TearDown undoes this in reverse: actions, script, join,
    // body, then the base fixture.
    character_ = static_cast<CSoldier*>(CSoldier::Create());
    soldier_ = static_cast<CAISoldier*>(CAISoldier::Create());
    soldier_->SetUnit(character_);
    soldiers_.push_back(soldier_);
    script_ = static_cast<CHumanScript*>(CreateScriptByType(CrcStringConst("SoldierScript"), 7, soldier_, 1));
    // The record of the last scripted fire lives outside the fixture. Without this reset a test
    // that expects a queued count of 0 could read what an earlier test left there.
    ResetScriptFireRecord();
  }
  void TearDown() override {
    // The queued actions end while their soldier still has his body.
    soldier_->CancelActions(false, nullptr, false, 0, 1);
    // The level's end empties the action table.
    CAIActionManager::Get().Teardown();
    script_->ReleaseByOwner();
    // The soldier lets go of the body before it is destroyed; otherwise he would hold a dangling
    // pointer while the base fixture tears down. Only the body is destroyed here: the soldier
    // himself was put in the soldiers_ list.
    soldier_->SetUnit(nullptr);
    DestroyClassTableObject(character_);
    UnitScriptTest::TearDown();
  }
  // The soldier's actions still to run (a finished one waits in its list
  // for the soldier's next update).
  int ActionCount() const {
    int count = 0;
    for (int list = 0; list < CAIActor::kListCount; ++list)
      for (const CAIActionHandle& handle : soldier_->List(list)) {
        const CAIAction* action = CAIActionManager::Get().Find(handle);
        // A handle whose action is gone finds null and counts as 0, just as a finished action
        // does.
        count += action != nullptr && !action->IsFinished() ? 1 : 0;
      }
    return count;
  }
  // The soldier's unfinished queued action of the class, or null.
  template <class Action>
  Action* Queued() const {
    // Lists are searched in index order and the first match wins. A stale handle gives null, which
    // dynamic_cast passes on as null, so it needs no check of its own. The pointer is borrowed
    // from the manager and must not be kept across a command that may replace the action.
    for (int list = 0; list < CAIActor::kListCount; ++list)
      for (const CAIActionHandle& handle : soldier_->List(list))
        if (auto* action = dynamic_cast<Action*>(CAIActionManager::Get().Find(handle)))
          if (!action->IsFinished()) return action;
    return nullptr;
  }
  // The request of the soldier's queued fire action, or null.
  const CAISoldierFireActionRequest* FireRequest() const {
    // The result points into the queued action itself. Since a new fire command replaces the old
    // action, the tests fetch it again after each command.
    const CAISoldierFireAction* fire = Queued<CAISoldierFireAction>();
    return fire != nullptr ? &fire->GetRequest() : nullptr;
  }
  CSoldier* character_ = nullptr;
  CAISoldier* soldier_ = nullptr;
  CHumanScript* script_ = nullptr;
};

TEST_F(HumanActionsTest, TheGrenadeThrowIsAFortyFiveDegreeThrowOfTheRootOfOneAndAHalfTimesTheDistance) {
  character_->SetPositionAndHeading(Vector3{0.0f, 0.0f, 0.0f});
  struct Case {
    Vector3 target;
    Vector3 expected;
  };
  // The flat distance d sets both parts of the throw: sqrt(1.5 * d) along the ground towards the
  // target and the same upwards. For d = 6 that is sqrt(9) = 3, for d = 10 it is sqrt(15) = 3.873.
  // The target's height plays no part: the second row is 5 up and the third 2 down, and neither
  // changes the result.
  const Case cases[] = {
      {{6.0f, 0.0f, 0.0f}, {3.0f, 3.0f, 0.0f}},
      {{0.0f, 5.0f, 10.0f}, {0.0f, 3.8729835f, 3.8729835f}},
      {{-6.0f, -2.0f, 0.0f}, {-3.0f, 3.0f, 0.0f}},
      {{0.0f, 4.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},  // straight above: nothing to throw along
  };
  for (const Case& c : cases) {
    const Vector3 v = script_->GetGrenadeThrowVector(c.target);
    EXPECT_NEAR(v.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(v.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(v.z, c.expected.z, 1e-5f);
  }
  EXPECT_TRUE(script_->ThrowGrenadeAt(Vector3{6.0f, 0.0f, 0.0f}, CAISoldierGrenadeActionRequest::kFrag));
  ASSERT_EQ(ActionCount(), 1);
  const CAISoldierGrenadeAction* grenade = Queued<CAISoldierGrenadeAction>();
  ASSERT_NE(grenade, nullptr);
  // The request's target holds the throw vector and not the point aimed at: a target 6 away along
  // x arrives here as (3, 3, 0).
  EXPECT_FLOAT_EQ(grenade->GetRequest().target.x, 3.0f);
  EXPECT_FLOAT_EQ(grenade->GetRequest().target.y, 3.0f);
  EXPECT_EQ(grenade->GetRequest().grenade_kind, CAISoldierGrenadeActionRequest::kFrag);
  EXPECT_NE(grenade->GetRequest().options & CAISoldierGrenadeActionRequest::kThrowFlag, 0u);
}

TEST_F(HumanActionsTest, TheFireCommandsPassTheCommonValuesAndTheirOwnOptionWords) {
  EXPECT_EQ(kScriptFireCommonOptions, 0x80000u | 0x1000000u | 0x4000000u);
  // The common values: the rules' sector (-1.5), no shot limit, full
  // steadiness, the common options.
  const CAISoldierFireActionRequest common =
      MakeScriptFireRequest(soldier_, kScriptFireAtUnit, Vector3{1.0f, 2.0f, 3.0f}, Vector3{4.0f, 5.0f, 6.0f});
  // This request is only built, never queued, so it still shows the raw -1.5. The queued one
  // further down shows the value that setting up the action puts in its place.
  EXPECT_EQ(common.sector_dot, -1.5f);
  EXPECT_EQ(common.shots_left, -1);
  EXPECT_EQ(common.steadiness, 1.0f);
  EXPECT_EQ(common.options, kScriptFireCommonOptions);
  EXPECT_EQ(common.target.kind, kScriptFireAtUnit);
  EXPECT_EQ(common.stand_point.y, 2.0f);
  EXPECT_EQ(common.aim_point.z, 6.0f);
  EXPECT_TRUE(script_->FireAtPoint(Vector3{5.0f, 0.0f, 5.0f}));
  const CAISoldierFireActionRequest* request = FireRequest();
  ASSERT_NE(request, nullptr);
  // The common options add up to 0x05080000; the remaining 0x30 is what FireAtPoint adds for
  // itself. The fire record must show the same word.
  EXPECT_EQ(request->options, 0x05080030u);
  EXPECT_EQ(request->target.kind, kScriptFireAtPoint);
  // The action took the rules' sector in place of -1.5 when it was set up.
  EXPECT_EQ(request->sector_dot, CSideRelations::Get().rules.firing_sectordot);
  EXPECT_EQ(request->shots_left, -1);
  EXPECT_EQ(request->aim_point.x, 5.0f);
  EXPECT_EQ(LastScriptFire().flags, 0x05080030u);

  // FireAtUnit: 0x40 with the flag; the word of the second flag is written
  // after the request is made, so its marker 0x10000 stays clear.
  struct Case {
    bool flag;
    bool second_flag;
    uint32_t options;
    int32_t word;
  };
  // The first flag only adds 0x40, turning 0x05080030 into 0x05080070. The second flag leaves the
  // options alone and only puts 19 in the stance, so the four rows show that the two work
  // independently of each other.
  for (const Case& c : {Case{false, false, 0x05080030u, 0}, Case{true, false, 0x05080070u, 0},
                        Case{true, true, 0x05080070u, 19}, Case{false, true, 0x05080030u, 19}}) {
    const Vector3 target{1.0f, 0.0f, 1.0f};
    EXPECT_TRUE(script_->FireAtUnit(&target, 2.5f, c.flag, 4, c.second_flag));
    request = FireRequest();
    ASSERT_NE(request, nullptr);
    // The standing bit is masked out before comparing, so these rows make no claim about it; a
    // change to that bit would not show up here.
    EXPECT_EQ(request->options & ~kScriptFireStanding, c.options) << c.flag << c.second_flag;
    EXPECT_EQ(request->options & kScriptFireWordGiven, 0u);
    EXPECT_EQ(request->stance, c.word);
    EXPECT_EQ(request->target.kind, kScriptFireAtUnit);
    EXPECT_EQ(request->parameter, 2.5f);
    EXPECT_EQ(request->shots_left, 4);
    // The newest command replaced the last one.
    EXPECT_EQ(ActionCount(), 1);
  }
}

TEST_F(HumanActionsTest, TheRayFiresAimAHundredAlongTheRayAndTheMountedFireAimsFromTheEyeWithoutAGun) {
  character_->SetPositionAndHeading(Vector3{0.0f, 0.0f, 0.0f});
  const Vector3 eye = soldier_->GetEyePosition();
  // The offset from the eye is (3, 4) on the ground, so its length is 5. Stretched to the ray
  // length of 100 it is multiplied by 20, which gives the 60 and 80 expected below. The point is
  // at eye height, so the flat distance is the whole length.
  const Vector3 point{eye.x + 3.0f, eye.y, eye.z + 4.0f};
  EXPECT_TRUE(script_->FireAlongRay(point, -1.0f, 6, 0, 0.0f, true));
  const CAISoldierFireActionRequest* request = FireRequest();
  ASSERT_NE(request, nullptr);
  const Vector3 end = request->aim_point;
  EXPECT_NEAR(std::hypot(end.x - eye.x, end.z - eye.z), CHumanScript::kAimRayLength, 1e-3f);
  EXPECT_NEAR(end.x - eye.x, 60.0f, 1e-3f);
  // Unlike FireAtUnit, this command has its word in place when the request is made, so the marker
  // for a given word is set along with the stance of 19.
  EXPECT_EQ(request->options, kScriptFireCommonOptions | kScriptFireStanding | kScriptFireWordGiven);
  EXPECT_EQ(request->stance, 19);
  EXPECT_EQ(request->fire_mode, 2u);

  // No mounted weapon: the aim starts at the eye all the same.
  EXPECT_EQ(script_->UsedMountedWeapon(), nullptr);
  EXPECT_TRUE(script_->FireAtPointMounted(&point, true, 0.0f, false, 0, -1, false));
  request = FireRequest();
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->target.kind, kScriptFireMounted);
  EXPECT_NEAR(request->aim_point.x - eye.x, 60.0f, 1e-3f);
  EXPECT_NEAR(request->aim_point.z - eye.z, 80.0f, 1e-3f);
}

TEST_F(HumanActionsTest, CommandsWithoutTheirRequiredArgumentQueueNothing) {
  EXPECT_FALSE(script_->UseCover(nullptr, true));
  EXPECT_FALSE(script_->FireAtUnit(nullptr, 0.0f, false, -1, false));
  EXPECT_FALSE(script_->FireAtPointMounted(nullptr, true, 0.0f, false, 0, -1, false));
  EXPECT_FALSE(script_->MoveToWaypoint(nullptr, -1.0f, 1, 0));
  EXPECT_FALSE(script_->MoveToNamedWaypoint("no_such_point", -1.0f, 1, 0));
  CWaypointPath path;
  path.waypoints = {CWaypoint{{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 1}, CWaypoint{{2.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 2}};
  // The path has two waypoints, so index 2 is one past the end and is refused. The next test shows
  // that index 1, the last one, is accepted.
  EXPECT_FALSE(script_->MoveAlongWaypoints(&path, 2, -1.0f, 1, 0));
  EXPECT_FALSE(script_->MoveAlongWaypoints(nullptr, 0, -1.0f, 1, 0));
  // The count is the real proof here. MoveToWaypoint answers false even when it does queue a move,
  // as the next test shows, so its return value alone would prove nothing.
  EXPECT_EQ(ActionCount(), 0);
  EXPECT_EQ(LastScriptFire().queued, 0u);
  // The forms by id do nothing for an id that names no unit script.
  EXPECT_FALSE(CHumanScript::ThrowGrenadeAtById(9999, Vector3{1.0f, 0.0f, 0.0f}, 2));
  EXPECT_FALSE(CHumanScript::MoveToWaypointById(-1, nullptr, -1.0f, 1, 0));
}

TEST_F(HumanActionsTest, AWaypointMoveOfKindTwelveAlsoFiresAndAnswersFalseEitherWay) {
  const CWaypoint waypoint{{4.0f, 0.0f, 2.0f}, {0.0f, 0.5f, 1.0f}, 1};
  // No navigation world: no region, so the region flag stays clear.
  EXPECT_FALSE(script_->MoveToWaypoint(&waypoint, -1.0f, 1, 0));
  EXPECT_EQ(ActionCount(), 1);
  EXPECT_EQ(FireRequest(), nullptr);
  EXPECT_FALSE(script_->MoveToWaypoint(&waypoint, -1.0f, 12, 0));
  // One of the two is the fire action, so only one other remains: the second move did not pile up
  // on top of the first.
  EXPECT_EQ(ActionCount(), 2);
  ASSERT_NE(FireRequest(), nullptr);
  EXPECT_NE(FireRequest()->options & kScriptFireAlongFacing, 0u);
  // The facing from the waypoint has its height taken out.
  EXPECT_EQ(FireRequest()->aim_point.y, 0.0f);
  CWaypointPath path;
  path.waypoints = {CWaypoint{{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 1}, CWaypoint{{2.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 2}};
  EXPECT_TRUE(script_->MoveAlongWaypoints(&path, 1, -1.0f, 1, 0));
  // The count falls from 2 to 1: the move along the path clears away both the earlier move and the
  // fire action that came with it.
  EXPECT_EQ(ActionCount(), 1);
}

TEST_F(HumanActionsTest, TheDummyChildrenAreNamedByTheseHashes) {
  EXPECT_EQ(CrcString(0, "dummy1"), 0x20B964BAu);
  EXPECT_EQ(CrcString(0, "dummy2"), 0x2DFA4263u);
  EXPECT_EQ(CrcString(0, "dummy3"), 0x293B5FD4u);
  EXPECT_EQ(CrcString(0, "dummy4"), 0x377C0FD1u);
  // No world object of that name: nothing hidden.
  EXPECT_EQ(CHumanScript::HideDummies(CrcStringConst("no_object")), 0);
}

TEST_F(HumanActionsTest, TheCharacterPointsAreCopiedWithTheirWordCleared) {
  CList<CCharacterPoint> points;
  // The list is emptied first, and a character without records gives none.
  points.PushBack(CCharacterPoint{{9.0f, 9.0f, 9.0f}, {9.0f, 9.0f, 9.0f}, 7});
  // A false answer still empties the list, so a caller must not expect its old points to survive a
  // failed copy.
  EXPECT_FALSE(CHumanScript::CopyCharacterPoints(script_, points));
  EXPECT_EQ(points.Count(), 0);
  // A path record is seven floats. The first six become the two vectors of a point; the seventh,
  // 77 and 3 here, is dropped and the point's word is 0.
  const float first[7] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 77.0f};
  const float second[7] = {-1.0f, 0.5f, 8.0f, 0.0f, 0.0f, 1.0f, 3.0f};
  character_->AppendPathRecord(first);
  character_->AppendPathRecord(second);
  // This leftover point makes the count below telling: 2 means the list was emptied before
  // copying, while 3 would mean the records were appended.
  points.PushBack(CCharacterPoint{});
  EXPECT_TRUE(CHumanScript::CopyCharacterPoints(script_, points));
  ASSERT_EQ(points.Count(), 2);
  const float* sources[] = {first, second};
  int i = 0;
  for (const CCharacterPoint& point : points) {
    const float* values = sources[i++];
    EXPECT_EQ(point.first.x, values[0]);
    EXPECT_EQ(point.first.y, values[1]);
    EXPECT_EQ(point.first.z, values[2]);
    EXPECT_EQ(point.second.x, values[3]);
    EXPECT_EQ(point.second.y, values[4]);
    EXPECT_EQ(point.second.z, values[5]);
    EXPECT_EQ(point.word, 0u);
  }
  EXPECT_FALSE(CHumanScript::CopyCharacterPoints(nullptr, points));
  EXPECT_EQ(points.Count(), 0);
  character_->ClearPathList();
}

class HumanThreatsTest : public UnitScriptTest {};

TEST_F(HumanThreatsTest, ThePrimaryTargetIsAnsweredOnlyWhileItIsCurrent) {
  CCore* a = AddUnit("unit_a");
  CCore* b = AddUnit("unit_b");
  auto* script_a = dynamic_cast<CHumanScript*>(a->GetScript());
  ASSERT_NE(script_a, nullptr);
  const int32_t id_a = script_a->ScriptId();
  const int32_t id_b = b->GetScript()->ScriptId();
  // The -7 values are markers that no real answer here uses, so a refused call can be seen to
  // leave both outputs untouched.
  Vector3 at{-7.0f, -7.0f, -7.0f};
  int32_t target = -7;
  // No threat yet: the outputs stay.
  EXPECT_FALSE(script_a->GetPrimaryTarget(at, target));
  EXPECT_EQ(target, -7);
  ASSERT_TRUE(script_a->AddThreat(id_b));
  CAIThreatEntry* entry = a->GetAIActor()->threat_list.FindEntryForActor(b->GetAIActor());
  ASSERT_NE(entry, nullptr);
  entry->position = Vector3{3.0f, 0.0f, 4.0f};
  struct Case {
    float timer;
    uint32_t bits;
    bool answered;
  };
  // A threat is current only with its lost timer at 0 and its lowest flag bit clear; either one
  // alone is enough to withhold the answer. Only that bit is rewritten for each row, so the
  // entry's other flags stay as AddThreat left them.
  for (const Case& c : {Case{0.0f, 0u, true}, Case{1.5f, 0u, false}, Case{0.0f, 1u, false}}) {
    entry->lost_timer = c.timer;
    entry->flags = (entry->flags & ~1u) | c.bits;
    at = Vector3{-7.0f, -7.0f, -7.0f};
    target = -7;
    EXPECT_EQ(CHumanScript::GetPrimaryTargetById(id_a, at, target), c.answered) << c.timer << " " << c.bits;
    EXPECT_EQ(target, c.answered ? id_b : -7);
    EXPECT_EQ(at.x, c.answered ? 3.0f : -7.0f);
    EXPECT_EQ(at.z, c.answered ? 4.0f : -7.0f);
  }
  EXPECT_FALSE(CHumanScript::GetPrimaryTargetById(9999, at, target));
}

TEST_F(HumanThreatsTest, AHitNamesItsAttackerAndANullAttackerHitsAsNobody) {
  CCore* victim_core = AddUnit("victim");
  CCore* attacker_core = AddUnit("attacker");
  auto* victim = dynamic_cast<CHumanScript*>(victim_core->GetScript());
  ASSERT_NE(victim, nullptr);
  auto* soldier = static_cast<CAISoldier*>(victim_core->GetAIActor()->AsSoldier());
  ASSERT_NE(soldier, nullptr);
  // The victim takes lethal hits.
  soldier->flag_b |= 0x2u;
  // The pending attacker is recorded as the serial id of his unit, not as his script id, though
  // the calls below are given script ids.
  const uint32_t attacker_unit = CSerializable::GetId(attacker_core->GetAIActor()->GetUnit());
  struct Case {
    const char* form;
    uint32_t attacker;
  };
  for (const Case& c : {Case{"HitBy (no core)", 0u}, Case{"HitByScript", attacker_unit},
                        Case{"HitByScriptAlwaysById", attacker_unit}, Case{"HitByScript (no script)", 0u}}) {
    soldier->pending_health_timer = 0.0f;
    // Each round starts from a marker other than 0, so the 0 of a hit by nobody is seen to have
    // been written and is not left from the round before.
    soldier->pending_attacker_id = 0xFFFFu;
    const std::string form = c.form;
    if (form == "HitBy (no core)") victim->HitBy(nullptr, false);
    if (form == "HitByScript") victim->HitByScript(attacker_core->GetScript()->ScriptId(), false);
    if (form == "HitByScriptAlwaysById")
      CHumanScript::HitByScriptAlwaysById(victim->ScriptId(), attacker_core->GetScript()->ScriptId());
    if (form == "HitByScript (no script)") victim->HitByScript(9999, true);
    EXPECT_TRUE(soldier->HasPendingHealthChange()) << c.form;
    EXPECT_EQ(soldier->pending_attacker_id, c.attacker) << c.form;
  }
  // An id that names no unit script hits nobody.
  soldier->pending_health_timer = 0.0f;
  CHumanScript::HitByScriptById(9999, attacker_core->GetScript()->ScriptId(), false);
  EXPECT_FALSE(soldier->HasPendingHealthChange());
  soldier->pending_health_timer = 0.0f;
}

TEST_F(HumanThreatsTest, AThreatIsAddedOnceAndItsFlagsAnswerTheQueries) {
  CCore* a = AddUnit("unit_a");
  CCore* b = AddUnit("unit_b");
  auto* script_a = dynamic_cast<CHumanScript*>(a->GetScript());
  ASSERT_NE(script_a, nullptr);
  const int32_t id_b = b->GetScript()->ScriptId();
  EXPECT_FALSE(script_a->HasThreat(id_b));
  EXPECT_TRUE(script_a->AddThreat(id_b));
  EXPECT_FALSE(script_a->AddThreat(id_b));
  EXPECT_EQ(a->GetAIActor()->threat_list.Count(), 1);
  EXPECT_TRUE(CHumanScript::HasThreatById(script_a->ScriptId(), id_b));
  EXPECT_FALSE(CHumanScript::HasThreatById(9999, id_b));
  EXPECT_FALSE(script_a->AddThreat(9999));

  CAIThreatEntry* entry = a->GetAIActor()->threat_list.FindEntryForActor(b->GetAIActor());
  ASSERT_NE(entry, nullptr);
  struct Case {
    float timer;
    uint32_t bits;
    bool current;
    bool remembered;
  };
  // With bit 2 clear, a running timer or bit 1 turns a current threat into a remembered one. Bit 2
  // overrides both: the fourth row would be remembered for its timer and the fifth for its bit 1,
  // yet neither query answers true.
  for (const Case& c : {Case{0.0f, 0u, true, false}, Case{2.0f, 0u, false, true}, Case{0.0f, 1u, false, true},
                        Case{2.0f, 2u, false, false}, Case{0.0f, 3u, false, false}}) {
    entry->lost_timer = c.timer;
    entry->flags = (entry->flags & ~3u) | c.bits;
    EXPECT_EQ(script_a->IsThreatCurrent(id_b), c.current) << c.timer << " " << c.bits;
    EXPECT_EQ(script_a->IsThreatRemembered(id_b), c.remembered) << c.timer << " " << c.bits;
    EXPECT_EQ(script_a->IsThreatFlag1Set(id_b), (c.bits & 2u) != 0);
    EXPECT_FALSE(script_a->IsThreatCurrent(id_b) && script_a->IsThreatRemembered(id_b));
  }
}

TEST_F(HumanThreatsTest, TheConeIsStrictAndAnEmptySegmentFindsNobody) {
  // A soldier is added so that the false answers below do not simply come from a world without
  // any.
  CCore* a = AddUnit("unit_a");
  (void)a;
  const Vector3 from{0.0f, 0.0f, 0.0f};
  const Vector3 to{10.0f, 0.0f, 0.0f};
  EXPECT_FALSE(CHumanScript::AnySoldierInCone(from, to, -1.0f, 0.0f));
  // With both ends the same the segment has no direction, so the answer is false even with 100 as
  // the last argument.
  EXPECT_FALSE(CHumanScript::AnySoldierInCone(from, from, -1.0f, 100.0f));
  EXPECT_EQ(CHumanScript::ScriptIdOfTeamSlot(0, 0), -1);
  EXPECT_EQ(CHumanScript::ScriptIdOfTeamSlot(CrcStringConst("no_team"), 0), -1);
}

}  // namespace
