// The soldier clip, path, peek and take-cover actions on a small navigation
// level without a running game: turning and clip choice, the path's level
// change, start delay, locomotion choice, squad obstacles, edge cost and
// saved cursor, the peek's lean and report, and the cover search's rows,
// thresholds and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ai/actions/soldier_actions.h"
#include "ai/ai_graph_pools.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "ai/free_positions.h"
#include "ai/nav/nav_path.h"
#include "ai/nav/nav_test_level.h"
#include "characters/soldier.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "rules/cover_query_cache.h"
#include "rules/cover_segment.h"
#include "rules/rules_test_support.h"
#include "script/npc/entity_script.h"
#include "script/npc/group_member_script.h"
#include "world/world_services.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

// Yard (preferred ground) with a low wall of length 4 along its south side
// at z = 0, a field to the south of it, and a raised deck to the east.
constexpr const char* kYard = R"(
region Yard height 0 flags 0x20
  corner 0 0 flags 0x40 height 0.9
  corner 4 0
  corner 4 4
  corner 0 4 flags 0x40 height 12
end
region Field height 0
  corner 0 -30 flags 0x40 height 12
  corner 4 -30 flags 0x40 height 12
  corner 4 0 flags 0x40 height 0.9
  corner 0 0 flags 0x40 height 12
end
)";

// Low and High meet along x = 4, so a path between the two floors crosses that edge. The %s takes
// High's floor height as text, which lets a case state 2.0 or 2.01 exactly as the level source
// will hold it.
constexpr const char* kDecks = R"(
region Low height 0
  corner 0 0
  corner 4 0
  corner 4 4
  corner 0 4
end
region High height %s
  corner 4 0
  corner 8 0
  corner 8 4
  corner 4 4
end
)";

// An AI soldier on a soldier character, or on a plain unit.
struct Unit {
  // Builds the unit first, then ties the soldier to it. The flag decides which of the two owners
  // is filled: tests that read CSoldier fields or play clips need true, while the others get by
  // with a bare CGameObject marked as a soldier.
  explicit Unit(bool character) {
    if (character) {
      body = std::make_unique<CSoldier>();
      object = body.get();
    } else {
      plain = std::make_unique<CGameObject>();
      object = plain.get();
    }
    object->unit_kind = kUnitSoldier;
    soldier.SetUnit(object);
    soldier.Init(0);
  }
  // Detaches the soldier while both still exist; after this body the members are destroyed in
  // reverse order, soldier first and the unit it pointed at last.
  ~Unit() { soldier.SetUnit(nullptr); }
  // Just one of body and plain is set, so body is null for a soldier made without a character.
  std::unique_ptr<CSoldier> body;
  std::unique_ptr<CGameObject> plain;
  // Not owned: points at whichever of body and plain was made, so callers can place the unit
  // without asking which kind it is.
  CGameObject* object = nullptr;
  CAISoldier soldier;
};

// Shared ground for the motion tests: a small level loaded from text, soldiers and teams made on
// demand, and actions that the tests start and update by hand instead of running a game. The
// fixture owns soldiers and squad, whereas teams and actions live in the global managers, so the
// order of TearDown matters.
class SoldierMotionActionsTest : public NavLevelTest {
 protected:
  // The global managers outlive a test, so they are emptied before the base fixture prepares
  // navigation. Rules and tuning follow, and the graph pools come last; path planning and point
  // nodes in the tests run after that.
  void SetUp() override {
    CAIManager::Get().TeardownLevel();
    CAIActionManager::Get().ResetForLevel();
    NavLevelTest::SetUp();
    ResetCombatRules();
    LoadDefaultTuning();
    ASSERT_TRUE(CAIGraphPools::Get().CreateForLevel(0));
  }
  // Managers are emptied before the soldiers are freed, because actions and teams refer to
  // soldiers that units_ owns. Clearing units_ first would leave the managers holding destroyed
  // members during their own teardown.
  void TearDown() override {
    ResetCombatRules();
    // The squad is the fixture's own object and is still alive here, so its list of team handles
    // is emptied before the manager is torn down.
    if (squad_ != nullptr) squad_->team_handles.Clear();
    CAIManager::Get().TeardownLevel();
    CAIActionManager::Get().ResetForLevel();
    units_.clear();
    squad_.reset();
    CAIGraphPools::Get().Release();
    NavLevelTest::TearDown();
  }
  // The reference stays valid when more soldiers are added, since the vector moves only the
  // unique_ptrs and not the units. Soldiers made in a loop pile up until TearDown, so earlier
  // cases' soldiers are still there in later ones.
  CAISoldier& Soldier(Vector3 at, bool character = false) {
    units_.push_back(std::make_unique<Unit>(character));
    units_.back()->object->SetPosition(at);
    return units_.back()->soldier;
  }
  // Makes a team of side 0 in the fixture's single squad, created at the first call. Teams made in
  // one test are therefore squad mates, which the obstacle test relies on.
  CAITeam* Team(const char* name, std::initializer_list<CAISoldier*> members) {
    if (squad_ == nullptr) squad_ = std::make_unique<CAISquad>(CrcStringConst("Allies"));
    // The counter keeps names apart when a loop asks for the same one again: the peek test's three
    // teams become Leaners0, Leaners1 and Watchers2, each with its own hash.
    const std::string unique = std::string(name) + std::to_string(teams_++);
    const uint32_t hash = CrcString(0, unique.c_str());
    CAITeam* team = CAIManager::Get().CreateTeam(0, hash, CrcString(hash, "_BT0"), CrcString(hash, "_BT1"),
                                                 squad_.get());
    int32_t slot = 1;
    for (CAISoldier* member : members) {
      member->fire_team_slot = slot++;
      // Slot has already been raised by the line before, so it equals 2 just for the first member:
      // that one sits in slot 1 and is the only one added with true.
      team->AddMember(member, slot == 2);
    }
    return team;
  }
  // The cast is unchecked, so the caller must name the type it queued. A handle that finds nothing
  // gives null, which the peek test uses to tell that no lean was queued.
  template <class Action>
  Action* Find(CAIActionHandle handle) {
    return static_cast<Action*>(CAIActionManager::Get().Find(handle));
  }
  // Queues the action without calling AddAction, so the tests call Start, Update and Finish
  // themselves. A locomotion of -1 leaves the choice to the action, and the delay is in the same
  // seconds that Update receives.
  CAISoldierPathAction* QueuePath(CAISoldier& soldier, Vector3 destination, int32_t locomotion = 0,
                                  float delay = 0.0f) {
    CAISoldierPathActionRequest request(&soldier, destination, Vector3{0, 0, 1}, locomotion, 2, 0, nullptr, nullptr,
                                        0, 0, 0, 0, 0, 0, nullptr, delay);
    return Find<CAISoldierPathAction>(CAISoldierPathAction::Queue(request));
  }

  std::vector<std::unique_ptr<Unit>> units_;
  std::unique_ptr<CAISquad> squad_;
  int teams_ = 0;
};

// The tolerance is 0.05 on each axis and includes its limit. A turn of the heading cannot remove a
// height difference, so a facing with y = 0.05 finishes in the first update while 0.051 stays
// unfinished although the body has turned.
TEST_F(SoldierMotionActionsTest, AnAnimActionTurnsUntilEachAxisIsWithinTheToleranceUnlessToldNotTo) {
  struct Case {
    uint32_t options;
    Vector3 facing;
    bool finished;
    bool turned;
  };
  for (const Case& c : {Case{CAISoldierAnimActionRequest::kNoTurn, Vector3{1, 0, 0}, true, false},
                        Case{0, Vector3{0, 0.05f, 1}, true, true}, Case{0, Vector3{0, 0.051f, 1}, false, true}}) {
    SCOPED_TRACE(c.facing.y);
    CAISoldier& soldier = Soldier(Vector3{1, 0, 1});
    // A heading that matches none of the facings, so a turn must change it and the no-turn case
    // can be checked by its staying at 1.0.
    soldier.body_yaw = 1.0f;
    CAISoldierAnimActionRequest request(&soldier);
    request.options = c.options;
    request.facing = c.facing;
    auto* anim = Find<CAISoldierAnimAction>(CAISoldierAnimAction::Queue(request));
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->Update(0.1f));
    EXPECT_EQ(anim->IsFinished(), c.finished);
    EXPECT_EQ((anim->anim_bits & CAISoldierAnimAction::kTurned) != 0, c.turned);
    // Told not to turn, the body keeps its heading.
    if (!c.turned) {
      EXPECT_EQ(soldier.body_yaw, 1.0f);
    }
  }
}

TEST_F(SoldierMotionActionsTest, AnAnimActionEndsWhenItsCharacterIsAtRestThoughGettingOnOrOffAVehicle) {
  // Only a character both getting off and still seated keeps the action;
  // getting on or off alone does not.
  CAISoldier& soldier = Soldier(Vector3{1, 0, 1}, true);
  auto* character = dynamic_cast<CSoldier*>(soldier.GetUnit());
  ASSERT_NE(character, nullptr);
  for (const bool exiting : {false, true}) {
    SCOPED_TRACE(exiting);
    // The flags are set to opposite values, so each round has just one of the two states active:
    // flag 0 reads back as getting off and flag 1 as getting on. The seated check below confirms
    // that the combination which would keep the action going is absent.
    character->SetStateFlag0(exiting);
    character->SetStateFlag1(!exiting);
    EXPECT_EQ(character->IsExitingVehicle(), exiting);
    EXPECT_EQ(character->IsEnteringVehicle(), !exiting);
    EXPECT_FALSE(character->IsSeatedInVehicle());
    CAISoldierAnimActionRequest request(&soldier);
    request.options = CAISoldierAnimActionRequest::kNoTurn;
    auto* anim = Find<CAISoldierAnimAction>(CAISoldierAnimAction::Queue(request));
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->Update(0.1f));
    EXPECT_TRUE(anim->IsFinished());
  }
}

// Covers both ways a clip can be refused: hash 0, meaning no clip named, and the hash of a name
// the character does not know. The weapon clip given alongside does not keep the action alive.
TEST_F(SoldierMotionActionsTest, AClipTheCharacterRefusesFinishesTheAnimActionAtItsStart) {
  CAISoldier& soldier = Soldier(Vector3{1, 0, 1}, true);
  for (uint32_t clip : {0u, CrcStringConst("no_such_clip")}) {
    CAISoldierAnimActionRequest request(&soldier);
    request.action_clip = clip;
    request.weapon_clip = 40;
    auto* anim = Find<CAISoldierAnimAction>(CAISoldierAnimAction::Queue(request));
    ASSERT_NE(anim, nullptr);
    // Start answers true even for a refused clip; the refusal shows only in the finished state, so
    // a caller must check that too.
    EXPECT_TRUE(anim->Start());
    EXPECT_TRUE(anim->IsFinished()) << clip;
  }
}

// The limit is strict: floors 2.0 apart leave mode 0, 2.01 gives mode 1 going up and 2 going down.
// In the 2.0 case the destination still has y = 2.01, so the case passes only if the floors'
// heights are compared and not those of the points.
TEST_F(SoldierMotionActionsTest, APathSetsALevelChangeOnlyForFloorsMoreThanTwoApartAndItsEndResetsIt) {
  struct Case {
    const char* height;
    bool from_low;
    int32_t mode;
  };
  for (const Case& c : {Case{"2.0", true, 0}, Case{"2.01", true, 1}, Case{"2.01", false, 2}}) {
    SCOPED_TRACE(testing::Message() << c.height << (c.from_low ? " up" : " down"));
    char source[512];
    std::snprintf(source, sizeof source, kDecks, c.height);
    Load(source);
    CAISoldier& soldier = Soldier(c.from_low ? Vector3{2, 0, 2} : Vector3{6, 2.01f, 2}, true);
    // Set by hand, since placing the unit does not by itself tell the soldier which region he
    // stands in.
    soldier.nav_region = Region(c.from_low ? "Low" : "High");
    CAISoldierPathAction* path = QueuePath(soldier, c.from_low ? Vector3{6, 2.01f, 2} : Vector3{2, 0, 2});
    ASSERT_NE(path, nullptr);
    ASSERT_TRUE(path->Start());
    // The soldier made last is this case's own, and its body exists because he was asked for with
    // a character.
    const CSoldier& character = *units_.back()->body;
    EXPECT_EQ(character.level_change_mode, c.mode);
    if (c.mode != 0) {
      // Both heights lie 0.1 below their floors. Going down from 2.01 to 0 they are 1.91 and -0.1.
      EXPECT_FLOAT_EQ(character.level_from_height, (c.from_low ? 0.0f : 2.01f) - 0.1f);
      EXPECT_FLOAT_EQ(character.level_to_height, (c.from_low ? 2.01f : 0.0f) - 0.1f);
    }
    // An interrupted path must clean up as well, or the character would keep changing level with
    // no path to guide it. The reset heights are those of a floor at 0, less the same 0.1.
    path->Finish(kFinishInterrupted);
    EXPECT_EQ(character.level_change_mode, 0);
    EXPECT_FLOAT_EQ(character.level_from_height, -0.1f);
    EXPECT_FLOAT_EQ(character.level_to_height, -0.1f);
  }
}

// Follows one path from its delay through planning to the queued move. The request passes -1 for
// locomotion, so the mode found afterwards was chosen by the action itself.
TEST_F(SoldierMotionActionsTest, APathWaitsOutItsStartDelayThenPlansOnceChoosingItsLocomotionAndQueuesTheMove) {
  Load(kYard);
  CAISoldier& soldier = Soldier(Vector3{1, 0, 3}, true);
  CCore core;
  soldier.core = &core;
  CAISoldierPathAction* path = QueuePath(soldier, Vector3{3, 0, 1}, -1, 1.0f);
  ASSERT_NE(path, nullptr);
  ASSERT_TRUE(path->Start());
  int updates = 0;
  // Four updates of 0.25 use up the delay of 1.0 and the fifth plans, hence 5. The limit of 10
  // keeps a path that never plans from hanging the test.
  while (path->plans == 0 && updates < 10) {
    ASSERT_TRUE(path->Update(0.25f));
    ++updates;
  }
  EXPECT_EQ(updates, 5);
  // The search asks for the soldier's core (a group's cells let its members
  // through).
  EXPECT_EQ(CNavSearchParams::Get().requester, &core);
  // The core is a local of this test while the soldier lives until TearDown, so the link is cut
  // before the core goes out of scope.
  soldier.core = nullptr;
  EXPECT_EQ(path->state, CAISoldierPathAction::kFollowing);
  // The target point is the origin, more than 2.5 away: the soldier runs,
  // and keeps that mode for later plans.
  EXPECT_EQ(path->GetRequest().locomotion, 1);
  ASSERT_EQ(path->children.Count(), 1);
  auto* move = Find<CAISoldierMoveAction>(path->children.Head()->value);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->GetRequest().locomotion, 1);
  // The last point must be the destination itself and not a rounded or shifted one.
  EXPECT_EQ(move->GetRequest().points.Tail()->value, (AIPoint{3, 0, 1}));
  // Within 2.5 of the target's point it walks.
  CAITarget near;
  near.point = Vector3{2, 0, 3};
  // The point is only 1.0 from the soldier, so the same choice now gives 0.
  EXPECT_EQ(soldier.ChooseLocomotionMode(near), 0);
}

// The owner is in Alpha and the carriers are in Bravo, so the obstacles must be gathered from the
// whole squad and not from the owner's team alone.
TEST_F(SoldierMotionActionsTest, TwoCarryingSquadMatesGiveFourObstaclesPairedByOwner) {
  Load(kYard);
  CAISoldier& owner = Soldier(Vector3{1, 0, 3});
  CAISoldier& carrier_a = Soldier(Vector3{2, 0, 2});
  CAISoldier& carrier_b = Soldier(Vector3{3, 0, 2});
  CAISoldier& carried_a = Soldier(Vector3{2, 0, 1});
  CAISoldier& carried_b = Soldier(Vector3{3, 0, 1});
  // A soldier counts as carrying when his linked object is another's unit; the two links give two
  // pairs, and each pair holds one capsule and one zone of another kind.
  carrier_a.linked_object = carried_a.GetUnit();
  carrier_b.linked_object = carried_b.GetUnit();
  Team("Alpha", {&owner, &carried_a, &carried_b});
  Team("Bravo", {&carrier_a, &carrier_b});
  CAISoldierPathAction* path = QueuePath(owner, Vector3{3, 0, 3});
  ASSERT_NE(path, nullptr);
  path->AddSquadObstacles();
  ASSERT_EQ(path->obstacles.Count(), 4);
  int capsules = 0;
  for (const CNavAvoidZone& zone : path->obstacles) {
    ASSERT_NE(zone.linked, nullptr);
    EXPECT_EQ(zone.linked->owner, zone.owner);
    // A zone linked to itself would pass the owner check above, so the link must also be shown to
    // lead to a different zone.
    EXPECT_NE(zone.linked, &zone);
    capsules += zone.kind == CNavAvoidZone::kCapsule ? 1 : 0;
  }
  EXPECT_EQ(capsules, 2);
}

// Both edges are 3.0 long and start on z = 0, so only the ground they run over differs. The one in
// the yard costs its length, 3.0; the one in the field, which lacks the yard's 0x20 flag, costs a
// hundred times as much, 300.0.
TEST_F(SoldierMotionActionsTest, TheEdgeCostKeepsToPreferredGround) {
  Load(kYard);
  struct Case {
    Vector3 to;
    float cost;
  };
  for (const Case& c : {Case{Vector3{1, 0, 3}, 3.0f}, Case{Vector3{1, 0, -3}, 300.0f}}) {
    CList<uint16_t> points;
    // Shifts the start by 3.0 back toward the wall: z = 3 gives 3 - 3 = 0 and z = -3 gives -3 + 3
    // = 0.
    const Vector4 a{c.to.x, 0, c.to.z + (c.to.z > 0 ? -3.0f : 3.0f), 1};
    const Vector4 b{c.to.x, c.to.y, c.to.z, 1};
    const uint16_t from = CNavGraph::NewPointNode(&a, nullptr, &points);
    const uint16_t to = CNavGraph::NewPointNode(&b, nullptr, &points);
    EXPECT_FLOAT_EQ(CAISoldierPathAction::RegionPreferenceCost(from, to, 0, nullptr), c.cost);
  }
}

// The cursor is a pointer into the passage list, which would mean nothing after a reload, so it is
// written as a position: 1 for the second entry and all ones for no cursor. Reading must rebuild
// the list before it can turn the position back into a node.
TEST_F(SoldierMotionActionsTest, ThePassageCursorIsSavedAsItsIndex) {
  Load(kYard);
  CAISoldier& soldier = Soldier(Vector3{1, 0, 3});
  struct Case {
    int cursor;  // -1 none
    uint32_t written;
  };
  for (const Case& c : {Case{-1, 0xFFFFFFFFu}, Case{1, 1u}}) {
    CAISoldierPathAction* path = QueuePath(soldier, Vector3{3, 0, 3});
    ASSERT_NE(path, nullptr);
    path->passages.PushBack(Cell("Yard", 0));
    path->passages.PushBack(Cell("Yard", 1));
    path->cursor = c.cursor < 0 ? nullptr : path->passages.Head()->next;
    std::vector<uint8_t> bytes(4096);
    CBitBuffer stream(bytes.data(), bytes.size(), false);
    // Passes 2 and 4 write and passes 3 and 5 read what they wrote, in that order. The same pairs
    // are used for the request test at the end.
    for (int pass : {2, 4}) ASSERT_TRUE(path->SerializeOwn(stream, pass));
    const uint32_t end = static_cast<uint32_t>(stream.GetPosition());
    // Positions count bits, and the cursor is the last thing written, so stepping back 32 from the
    // end lands on it.
    ASSERT_TRUE(stream.SetPosition(end - 32));
    EXPECT_EQ(stream.ReadBits(32), c.written);
    CAISoldierPathAction read;
    ASSERT_TRUE(stream.SetPosition(0));
    for (int pass : {3, 5}) ASSERT_TRUE(read.SerializeOwn(stream, pass));
    ASSERT_EQ(read.passages.Count(), 2);
    if (c.cursor < 0) {
      EXPECT_EQ(read.cursor, nullptr);
    } else {
      EXPECT_EQ(read.cursor, read.passages.Head()->next);
    }
    // A count the bits left cannot hold is refused.
    std::vector<uint8_t> short_bytes(8, 0xFF);
    // Eight bytes of ones leave 64 bits in all, so a list count read from them claims far more
    // entries than could follow.
    CBitBuffer damaged(short_bytes.data(), short_bytes.size(), false);
    CAISoldierPathAction refused;
    EXPECT_FALSE(refused.SerializeOwn(damaged, 5));
  }
}

// The clip depends on the end of the wall nearer to the point. At x = 1.0 the end at x = 0 is
// nearer and the clip is 41; at x = 2 both ends are equally far and the tie gives 40. A team
// without the flag queues no lean, yet the peek still looks and reports.
TEST_F(SoldierMotionActionsTest, APeekLeansAtTheNearerEndWhenItsTeamLeansAndReportsWhenTheLeanIsOver) {
  Load(kYard);
  struct Case {
    Vector3 point;
    bool leans;
    int32_t clip;
  };
  // The wall runs from (0, 0) to (4, 0); its middle is as far from both ends.
  for (const Case& c : {Case{Vector3{2, 0, 0.5f}, true, 40}, Case{Vector3{1.0f, 0, 0.3f}, true, 41},
                        Case{Vector3{2, 0, 0.5f}, false, 0}}) {
    SCOPED_TRACE(c.point.x);
    CAISoldier& soldier = Soldier(Vector3{2, 0, 0.6f});
    // The wall cell is assigned directly, because this fixture does not run the region update that
    // would locate the soldier.
    soldier.nav_cell = Cell("Yard", 0);
    CAITeam* team = Team(c.leans ? "Leaners" : "Watchers", {&soldier});
    if (c.leans) {
      // The flag is written either way, so the outcome does not depend on what a new team starts
      // with.
      team->team_flags |= CAISoldierPeekAction::kTeamLeans;
    } else {
      team->team_flags &= ~CAISoldierPeekAction::kTeamLeans;
    }
    CAISoldierPeekActionRequest request(&soldier, c.point);
    auto* peek = Find<CAISoldierPeekAction>(CAISoldierPeekAction::Queue(request));
    ASSERT_NE(peek, nullptr);
    ASSERT_TRUE(peek->Start());
    auto* lean = Find<CAISoldierAnimAction>(peek->lean);
    EXPECT_EQ(lean != nullptr, c.leans);
    if (lean != nullptr) {
      EXPECT_EQ(lean->GetRequest().weapon_clip, c.clip);
      EXPECT_EQ(lean->GetRequest().options, CAISoldierAnimActionRequest::kNoTurn);
      // Nothing here has added the lean to the soldier, so finding it on channel 4 shows that
      // Start did.
      EXPECT_EQ(soldier.GetActionChannel(lean), 4);
      // No animation runs in this test, so the lean is ended by hand to let the peek go on to its
      // look.
      lean->Finish(kFinishNormal);
    }
    // The lean over (or never queued), the soldier looks round and, seeing
    // nobody, reports.
    EXPECT_TRUE(peek->Update(0.1f));
    EXPECT_TRUE(peek->IsFinished());
    EXPECT_EQ(peek->reports, 1u);
  }
  // No wall near the point: over at once, no report.
  CAISoldier& lost = Soldier(Vector3{2, 0, 2});
  CAISoldierPeekActionRequest far(&lost, Vector3{500, 0, 500});
  auto* peek = Find<CAISoldierPeekAction>(CAISoldierPeekAction::Queue(far));
  ASSERT_NE(peek, nullptr);
  ASSERT_TRUE(peek->Start());
  EXPECT_TRUE(peek->IsFinished());
  EXPECT_EQ(peek->reports, 0u);
}

// The cover search behind the yard's low wall against a threat in the field.
class TakeCoverSearchTest : public SoldierMotionActionsTest {
 protected:
  // The cover segments are built from the loaded walls, so the level must be in place before they
  // are; a test that loads another level would have to build them again.
  void SetUp() override {
    SoldierMotionActionsTest::SetUp();
    Load(kYard);
    BuildCoverSegments(CSideRelations::Get());
  }
  // Makes a request that picks a place without walking there; clearing kChooseOnly from its flags
  // turns it into one that moves. The default threat stands in the field, 25 from the low wall,
  // well beyond the 16.5 within which spots are refused.
  CAISoldierTakeCoverActionRequest ChooseOnly(CAISoldier& soldier, const CList<Vector3>* spacing,
                                              Vector3 threat = Vector3{2, 0, -25}) {
    return CAISoldierTakeCoverActionRequest(&soldier, CAISearchRegion::Circle(10.0f), 1, nullptr, spacing,
                                            CAISoldierTakeCoverActionRequest::kAnyCover, 0, 0, 0, nullptr, nullptr,
                                            0, 0, &threat, CAISoldierTakeCoverActionRequest::kModeNone, 0, 0.0f, 0);
  }
};

TEST_F(TakeCoverSearchTest, ACloseThreatOrNoCellLeavesNothingAndTheQueueAnswersNone) {
  struct Case {
    const char* what;
    Vector3 soldier;
    Vector3 threat;
  };
  // Every spot within 1.1 x RANGE_LDR (16.5) of the threat; and a soldier
  // with no wall in reach.
  for (const Case& c : {Case{"threat near", Vector3{0.5f, 0, 3}, Vector3{2, 0, -10}},
                        Case{"no wall", Vector3{2, 0, -20}, Vector3{2, 0, -29}}}) {
    SCOPED_TRACE(c.what);
    CAISoldier& soldier = Soldier(c.soldier);
    CAISoldierTakeCoverActionRequest request = ChooseOnly(soldier, nullptr, c.threat);
    // With a radius of 3 neither case can reach a spot far enough away. The yard's farthest
    // corners are about 14.1 from the first threat, and in the second case the circle ends 12 from
    // the threat.
    request.region = CAISearchRegion::Circle(3.0f);
    const CAIActionHandle handle = CAISoldierTakeCoverAction::Queue(request);
    // No action is left behind by a failed search: slot -1 with id 0 is the empty handle, so
    // callers must test the handle before looking it up.
    EXPECT_EQ(handle.slot, -1);
    EXPECT_EQ(handle.id, 0u);
  }
}

TEST_F(TakeCoverSearchTest, ScoresAreSquaredDistancesAndAThreatOnTheOpenSideMakesACellUnusable) {
  CAISoldier& soldier = Soldier(Vector3{0.5f, 0, 3});
  CAISoldierTakeCoverActionRequest request = ChooseOnly(soldier, nullptr);
  auto* cover = Find<CAISoldierTakeCoverAction>(CAISoldierTakeCoverAction::Queue(request));
  ASSERT_NE(cover, nullptr);
  const CNavCell* wall = Cell("Yard", 0);
  // Straight north of the wall's end at (0, 0), so the nearest point of the cell is 3 away and the
  // score 3 x 3 = 9. Measuring to the wall's middle would give 4 + 9 = 13.
  const Vector3 p{0, 0, 3};
  EXPECT_FLOAT_EQ(cover->ScoreCell(wall, p, Vector3{2, 0, -25}, 0, 0, nullptr), 9.0f);
  // A score of 0 is a usable cell.
  EXPECT_FLOAT_EQ(cover->ScoreCell(wall, Vector3{0, 0, 0}, Vector3{2, 0, -25}, 0, 0, nullptr), 0.0f);
  // The threat is now north of the wall, on the soldier's own side, where the wall shields nobody.
  // Since 0 is a valid score, unusable cells are told by the marker value and not by a zero.
  EXPECT_EQ(cover->ScoreCell(wall, p, Vector3{2, 0, 25}, 0, 0, nullptr), CAISoldierTakeCoverAction::kUnusable);
  // Kind 1 wants tall cells, kind 2 low ones.
  EXPECT_EQ(cover->ScoreCell(wall, p, Vector3{2, 0, -25}, 1, 0, nullptr), CAISoldierTakeCoverAction::kUnusable);
  EXPECT_FLOAT_EQ(cover->ScoreCell(wall, p, Vector3{2, 0, -25}, 2, 0, nullptr), 9.0f);
}

// With a spacing of 0.8 the first spot is at 0.4 and the fifth at 0.4 + 4 x 0.8 = 3.6, which is as
// far from the other end of the 4.0 wall. The soldier at x = 0.5 makes x = 0 the nearer end.
TEST_F(TakeCoverSearchTest, SpotsRunInRowsAlongTheWallFromTheNearerEndAndNoneNearTheThreat) {
  CAISoldier& soldier = Soldier(Vector3{0.5f, 0, 3});
  CAISoldier& mate = Soldier(Vector3{3.5f, 0, 3});
  Team("Rows", {&soldier, &mate});
  const Vector3 threat{2, 0, -25};
  CAISoldierTakeCoverActionRequest request = ChooseOnly(soldier, nullptr, threat);
  auto* cover = Find<CAISoldierTakeCoverAction>(CAISoldierTakeCoverAction::Queue(request));
  ASSERT_NE(cover, nullptr);
  const CNavCell* wall = Cell("Yard", 0);
  // A team's row starts half a spacing in from the nearer end, one spacing
  // apart, half a metre out. Each spot taken is kept clear of by the next
  // search.
  const std::vector<Vector3> expected = {
      {0.4f, 0, 0.5f}, {1.2f, 0, 0.5f}, {2.0f, 0, 0.5f}, {2.8f, 0, 0.5f}, {3.6f, 0, 0.5f}};
  CList<Vector3> taken;
  const Vector3 from = soldier.GetBodyPosition();
  for (const Vector3& want : expected) {
    Vector3 spot{0, 0, 0};
    ASSERT_TRUE(cover->FindSpotOnCell(wall, nullptr, &taken, from, false, &threat, spot)) << want.x << " " << want.z;
    EXPECT_NEAR(spot.x, want.x, 1e-4f);
    EXPECT_NEAR(spot.z, want.z, 1e-4f);
    // Each search starts over from the first spot, so it moves on along the wall only because the
    // earlier answers are in this list.
    taken.PushBack(spot);
  }
  // The second row lies one spacing further out, 1.3 from the wall: past
  // the cover code's proximity threshold (1.0), so with the default rules
  // the low wall does not cover it and no spot is left; with a threshold
  // of 1.5 the row's first spot is taken.
  struct Row {
    float proximity;
    bool found;
  };
  for (const Row& row : {Row{1.0f, false}, Row{1.5f, true}}) {
    SCOPED_TRACE(row.proximity);
    CSideRelations::Get().rules.cover_proximitythreshold = row.proximity;
    // Cover answers are cached, and those found under the previous threshold would otherwise be
    // used again after the rule changes. The same goes for the reset after the loop.
    CCoverQueryCache::Get().Clear();
    Vector3 outer{0, 0, 0};
    // All five places of the first row are taken, so the answer depends on the second row alone,
    // at 0.5 + 0.8 = 1.3 from the wall.
    ASSERT_EQ(cover->FindSpotOnCell(wall, nullptr, &taken, from, false, &threat, outer), row.found);
    if (row.found) {
      EXPECT_NEAR(outer.x, 0.4f, 1e-4f);
      EXPECT_NEAR(outer.z, 1.3f, 1e-4f);
    }
  }
  ResetCombatRules();
  CCoverQueryCache::Get().Clear();
  // No spot within 16.5 of the threat.
  taken.Clear();
  Vector3 spot{0, 0, 0};
  // The first spot would be about 10.6 from this threat. The list was emptied before, so a refusal
  // can come only from the distance and not from places already taken.
  const Vector3 near{2, 0, -10};
  EXPECT_FALSE(cover->FindSpotOnCell(wall, nullptr, &taken, from, false, &near, spot));
}

TEST_F(TakeCoverSearchTest, AMateBlocksTheLineInsideTheConeThatNarrowsWithDistance) {
  // cos(atan(0.4 / h)) - 0.1: 0.6071 at 0.4 across, 0.8285 at 1.0.
  struct Case {
    // Distance from the shooter to the mate; the threshold beside it is the cosine above which he
    // blocks the line. That is an angle of about 53 degrees at 0.4 and about 34 at 1.0.
    float h;
    float threshold;
  };
  for (const Case& c : {Case{0.4f, 0.6071f}, Case{1.0f, 0.8285f}}) {
    for (const float margin : {-0.001f, 0.001f}) {
      const float dot = c.threshold + margin;
      // Completes a unit vector whose cosine to the line of fire along z is dot, so that scaling
      // it by h puts the mate at distance h on a chosen side of the threshold.
      const float across = std::sqrt(1.0f - dot * dot);
      const Vector3 mate{c.h * across, 0, c.h * dot};
      EXPECT_EQ(AIIsInLineOfFire(Vector3{0, 0, 0}, Vector3{0, 0, 10}, mate), margin > 0) << c.h << " " << margin;
    }
  }
  // The give-up on the way: past 5.0 with a wall between.
  EXPECT_FALSE(AITakeCoverGivesUp(true, Vector3{0, 0, 0}, Vector3{5, 0, 0}));
  // The limit is strict: exactly 5 walks on and 5.01 gives up. Without a wall between, even 9 does
  // not.
  EXPECT_TRUE(AITakeCoverGivesUp(true, Vector3{0, 0, 0}, Vector3{5.01f, 0, 0}));
  EXPECT_FALSE(AITakeCoverGivesUp(false, Vector3{0, 0, 0}, Vector3{9, 0, 0}));
}

// Giving up takes four things together: a group-member script, a member not held, a place more
// than 5 away and a wall between. Each later case removes one of them; from x = 2 the place at x =
// -2.5 is 4.5 away, and the one at z = -20 is 8 away inside the same field.
TEST_F(TakeCoverSearchTest, AGroupMemberWithAWallBeforeItsFarPlaceGivesUpAndItsParentHearsOnce) {
  // In the field, 6 from a place beyond the field's tall west wall. No
  // search: the place is the given fallback, taken as success.
  struct Case {
    bool member_script;
    bool held;  // the member's AI state is "held by an action"
    Vector3 place;
    bool gives_up;
  };
  const Case cases[] = {
      {true, false, Vector3{-4, 0, -12}, true},     // wall between, 6 away
      {false, false, Vector3{-4, 0, -12}, false},   // no group-member script: walks on
      {true, true, Vector3{-4, 0, -12}, false},     // a held member walks on
      {true, false, Vector3{-2.5f, 0, -12}, false},  // wall between, but within 5
      {true, false, Vector3{2, 0, -20}, false},     // far, nothing between
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.place.x << " " << c.place.z << " script " << c.member_script << " held "
                                    << c.held);
    CAISoldier& soldier = Soldier(Vector3{2, 0, -12});
    CGroupMemberScript script;
    CCore core;
    core.control_kind = kCoreControlSoldier;
    if (c.member_script) core.SetScript(&script);
    soldier.core = &core;
    // The core is registered with the spawn manager only while the control mode and state are set,
    // then taken out again, because it is a local of this loop round.
    if (c.held) {
      // A driven member put on hold, as a vehicle's get-in does.
      core.ai_actor = &soldier;
      core.spawn_state = CCore::kSpawned;
      CSpawnManager::Get().AddCore(&core);
      script.SetActor(&soldier);
      ASSERT_TRUE(script.SetControlMode(kControlDriven));
      ASSERT_TRUE(script.SetState(CGroupMemberScript::kAIStateHeld));
      CSpawnManager::Get().RemoveCore(&core);
      core.ai_actor = nullptr;
    }
    CAIActionRequest parent_request(&soldier);
    const CAIActionHandle parent_handle = ProbeAction::Queue(parent_request);
    auto* parent = static_cast<ProbeAction*>(CAIActionManager::Get().Find(parent_handle));
    ASSERT_NE(parent, nullptr);
    // The parent is on the soldier before its child is added, and the cover action is then
    // attached to it, which is how its end reaches children_finished.
    soldier.AddAction(parent_handle, 0, nullptr, false);
    Vector3 place = c.place;
    CAISoldierTakeCoverActionRequest request(&soldier, CAISearchRegion::Circle(10.0f), 0, nullptr, nullptr,
                                             CAISoldierTakeCoverActionRequest::kAnyCover, 1, 0, 1, &place, nullptr,
                                             0, 0, nullptr, CAISoldierTakeCoverActionRequest::kModeNone, 0, 0.0f, 0);
    const CAIActionHandle handle = CAISoldierTakeCoverAction::Queue(request);
    auto* cover = Find<CAISoldierTakeCoverAction>(handle);
    ASSERT_NE(cover, nullptr);
    soldier.AddAction(handle, kChannelKindCode, parent, false);
    // Two updates are needed: the first queues the walk and the second decides whether to give it
    // up.
    ASSERT_TRUE(cover->Update(0.1f));  // the walk is queued
    ASSERT_EQ(cover->children.Count(), 1);
    CAIAction* path = CAIActionManager::Get().Find(cover->children.Head()->value);
    ASSERT_NE(path, nullptr);
    ASSERT_TRUE(cover->Update(0.1f));
    EXPECT_EQ(cover->IsFinished(), c.gives_up);
    EXPECT_EQ(path->IsFinished(), c.gives_up);
    // The walk ends together with the cover action, but the parent counts 1 and not 2: it hears of
    // its own child and not of that child's path.
    EXPECT_EQ(parent->children_finished, c.gives_up ? 1 : 0);
    // In the cases that walk on, the actions are still running, so they are cancelled while the
    // script and the core exist. Both are gone at the end of the round, but the soldier stays.
    soldier.CancelActions(false, nullptr, false, 1, kFinishInterrupted);
    soldier.core = nullptr;
    CAIActionManager::Get().Step();
  }
}

// A soldier already in cover takes his own position as the cover point, hence z = 0.6 and not the
// 0.5 of a searched spot. With nowhere to go, the action ends without queueing a path.
TEST_F(TakeCoverSearchTest, ASoldierCoveredByTheLowWallStaysOnItsCellAndEndsOnItsFirstUpdate) {
  // Behind the low wall against a threat across the field.
  CAISoldier& soldier = Soldier(Vector3{2, 0, 0.6f});
  Vector3 threat{2, 0, -25};
  CAISoldierTakeCoverActionRequest request(&soldier, CAISearchRegion::Circle(10.0f), 0, nullptr, nullptr,
                                           CAISoldierTakeCoverActionRequest::kAnyCover, 0, 0, 0, nullptr, nullptr, 0,
                                           0, &threat, CAISoldierTakeCoverActionRequest::kModeNone, 0, 0.0f, 0);
  const CAIActionHandle handle = CAISoldierTakeCoverAction::Queue(request);
  auto* cover = Find<CAISoldierTakeCoverAction>(handle);
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(cover->state & CAISoldierTakeCoverAction::kAllState, CAISoldierTakeCoverAction::kCoverFound);
  EXPECT_FLOAT_EQ(cover->cover_point.z, 0.6f);
  // The covering cell is the low wall's, the one nearest the soldier.
  ASSERT_NE(cover->cover_cell, nullptr);
  EXPECT_TRUE(AIIsUsableCover(cover->cover_cell));
  EXPECT_NEAR(cover->cover_cell->A().z, 0.0f, 0.01f);
  EXPECT_NEAR(cover->cover_cell->B().z, 0.0f, 0.01f);
  soldier.AddAction(handle, kChannelKindCode, nullptr, false);
  ASSERT_TRUE(cover->Update(0.1f));
  EXPECT_TRUE(cover->IsFinished());
  EXPECT_TRUE(cover->children.IsEmpty());
  // It holds its place in cover only while its unit is ready: without a
  // group-member script it is not.
  soldier.flag_a &= ~uint32_t{kSoldierSelfPreservationAllowed};
  CGroupMemberScript script;
  CCore core;
  core.control_kind = kCoreControlSoldier;
  core.SetScript(&script);
  soldier.core = &core;
  ASSERT_TRUE(soldier.IsUnitReady());
  // The flag was cleared above, so finding it set afterwards shows that queueing the action raised
  // it, which here goes with the unit being ready.
  auto* ready = Find<CAISoldierTakeCoverAction>(CAISoldierTakeCoverAction::Queue(request));
  ASSERT_NE(ready, nullptr);
  EXPECT_NE(soldier.flag_a & kSoldierSelfPreservationAllowed, 0u);
  soldier.core = nullptr;
  // The same soldier out in the field has no cover there and looks for it.
  CAISoldier& open = Soldier(Vector3{2, 0, -12});
  // The low wall is 12 from this soldier, so the radius of 10 used for the first one would not
  // reach it; 15 does.
  CAISoldierTakeCoverActionRequest out(&open, CAISearchRegion::Circle(15.0f), 0, nullptr, nullptr,
                                       CAISoldierTakeCoverActionRequest::kAnyCover, 0, 0, 0, nullptr, nullptr, 0, 0,
                                       &threat, CAISoldierTakeCoverActionRequest::kModeNone, 0, 0.0f, 0);
  auto* moving = Find<CAISoldierTakeCoverAction>(CAISoldierTakeCoverAction::Queue(out));
  ASSERT_NE(moving, nullptr);
  EXPECT_NE(moving->state & CAISoldierTakeCoverAction::kMustMove, 0u);
}

TEST_F(TakeCoverSearchTest, AMovingActionQueuesOnePathToItsPlaceKneelingAndEndsWithIt) {
  CAISoldier& soldier = Soldier(Vector3{0.5f, 0, 3});
  CAISoldierTakeCoverActionRequest request = ChooseOnly(soldier, nullptr);
  // Without this the action would settle on a place and queue no walk.
  request.flags &= ~CAISoldierTakeCoverActionRequest::kChooseOnly;
  const CAIActionHandle handle = CAISoldierTakeCoverAction::Queue(request);
  auto* cover = Find<CAISoldierTakeCoverAction>(handle);
  ASSERT_NE(cover, nullptr);
  soldier.AddAction(handle, kChannelKindCode, nullptr, false);
  EXPECT_EQ(soldier.GetActionChannel(cover), 4);
  ASSERT_FALSE(cover->IsFinished());
  ASSERT_TRUE(cover->Update(0.1f));
  ASSERT_EQ(cover->children.Count(), 1);
  auto* path = Find<CAISoldierPathAction>(cover->children.Head()->value);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->GetRequest().arrival_pose, CAISoldierTakeCoverAction::kPoseKneelSight);
  EXPECT_EQ(path->GetRequest().locomotion, 1);
  EXPECT_FLOAT_EQ(path->GetRequest().destination.x, cover->cover_point.x);
  // A second update while the path is still running must not queue another, so the count stays at
  // 1.
  ASSERT_TRUE(cover->Update(0.1f));
  EXPECT_EQ(cover->children.Count(), 1);
  // Nothing moves the soldier here, so the path is ended by hand; the cover action notices on its
  // next update and ends too.
  path->Finish(kFinishNormal);
  cover->Update(0.1f);
  EXPECT_TRUE(cover->IsFinished());
}

}  // namespace

// The options are checked on reading and not on writing: a request with the unknown bit 0x400 is
// written without complaint and refused when read back. Saved data with option bits the reader
// does not know therefore fails to load.
TEST(SoldierPathRequestSnapshotTest, AFormationMembersRequestReadsBackWithItsTargetAndUnknownOptionsAreRefused) {
  CAISoldierPathActionRequest request;
  request.destination = Vector3{4, 0, 6};
  request.options = CAISoldierPathActionRequest::kFormationMember | CAISoldierPathActionRequest::kTeamObstacles;
  request.target.point = Vector3{-10, 0, -2};
  request.target.flags = 1u;
  request.target.kind = 3;
  struct Case {
    uint32_t options;
    size_t cut;  // bytes left off the end (inside the target's 69), 0 none
    bool reads;
  };
  for (const Case& c : {Case{request.options, 0, true}, Case{0x400u, 0, false}, Case{request.options, 20, false}}) {
    request.options = c.options;
    std::vector<uint8_t> bytes(1024);
    CBitBuffer stream(bytes.data(), bytes.size(), false);
    for (int pass : {2, 4}) ASSERT_TRUE(request.Serialize(stream, pass));
    // The stream counts bits, so the size is rounded up to whole bytes before the cut is taken
    // off.
    const size_t written = (static_cast<size_t>(stream.GetPosition()) + 7) / 8;
    // An uncut case may see the whole buffer, since reading stops by itself; a cut one ends 20
    // bytes early, inside the target's data.
    const size_t size = c.cut != 0 ? written - c.cut : bytes.size();
    CBitBuffer in(bytes.data(), size, false);
    CAISoldierPathActionRequest read;
    bool ok = true;
    // A failed pass stops the reading, so the second pass never runs on a stream that has already
    // gone wrong.
    for (int pass : {3, 5}) ok = ok && read.Serialize(in, pass);
    EXPECT_EQ(ok, c.reads) << std::hex << c.options << " cut " << c.cut;
    // A refused request may be half filled, so its fields are compared only when reading
    // succeeded.
    if (!c.reads) continue;
    EXPECT_EQ(read.options, c.options);
    EXPECT_EQ(read.destination.z, 6.0f);
    EXPECT_EQ(read.target.point.x, -10.0f);
    EXPECT_EQ(read.target.flags, 1u);
    EXPECT_EQ(read.target.kind, 3);
  }
}
