// The group soldier's goal tree: the order record it is built from, the
// composite rule, the children the order chooses, and the react, advance and
// idle goals on soldiers of an empty level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_manager.h"
#include "ai/ai_team.h"
#include "ai/ai_soldier.h"
#include "core/serial/bit_buffer.h"
#include "core/time/game_random.h"
#include "script/npc/group_manager.h"
#include "script/npc/member_goal.h"
#include "script/npc/member_goals_advance.h"
#include "script/npc/member_goals_idle.h"
#include "script/npc/member_goals_react.h"
#include "script/npc/member_soldier.h"
#include "script/npc/member_soldier_test_support.h"
#include "script/npc/order_params.h"
#include "script/npc/unit_script_test_support.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"

namespace {

// --- The order record ---

TEST(OrderRecordTest, OrderKeysFillTheRecordAsTheOrderScriptsReadThem) {
  // A record made without any key is the baseline: the unknown MoveType case below can only show
  // "unchanged" by ending on this same kSprint.
  const COrderParams fresh;
  EXPECT_EQ(fresh.goalsEnabled, 1);
  EXPECT_EQ(fresh.hasArea, 0);
  EXPECT_EQ(fresh.moveType, order_move::kSprint);
  EXPECT_EQ(fresh.advance, kOrderModeNormal);
  EXPECT_EQ(fresh.idle, 0u);
  struct Case {
    const char* key;
    const char* value;
    // A pointer to member lets one loop check a different field for each key; it fits the uint32_t
    // fields alone, so the byte-sized useEmplacedWeapon is checked separately after the loop.
    uint32_t COrderParams::*field;
    uint32_t expected;
  } cases[] = {
      {"MoveType", "SlowAdvance", &COrderParams::moveType, order_move::kSlowAdvance},
      {"movetype", "slowengage", &COrderParams::moveType, order_move::kSlowEngage},
      {"MoveType", "Crawl", &COrderParams::moveType, order_move::kSprint},  // unknown: unchanged
      {"Idle", "Patrol", &COrderParams::idle, kIdlePatrol},
      {"IDLE", "Wander_Run", &COrderParams::idle, kIdleWanderRun},
      {"Advance", "RandomAdvance", &COrderParams::advance, kAdvanceRandom},
      {"Engage", "nofire", &COrderParams::engage, kEngageNoFire},  // the hash ignores case
      {"IdlePath", "beat", &COrderParams::idlePath, CrcStringConst("beat")},
      {"HostileLocator", "spot", &COrderParams::hostileLocator, CrcStringConst("spot")},
      {"Search", "", &COrderParams::search, 0u},
  };
  // Each case starts from a new record, so a value left by an earlier key cannot make a later one
  // pass.
  for (const Case& c : cases) {
    COrderParams record;
    // The return value says that the key is known, not that its value was understood: "MoveType"
    // with "Crawl" still returns true and leaves the field as it was.
    EXPECT_TRUE(ReadOrderParam(record, c.key, c.value)) << c.key;
    EXPECT_EQ(record.*c.field, c.expected) << c.key << " = " << c.value;
  }
  COrderParams record;
  EXPECT_TRUE(ReadOrderParam(record, "UseEmplacedWeapon", "1"));
  EXPECT_EQ(record.useEmplacedWeapon, 1);
  // The record still holds 1 from the line before, so the 0 shows that "2" is actively written as
  // off and not merely ignored.
  EXPECT_TRUE(ReadOrderParam(record, "UseEmplacedWeapon", "2"));
  EXPECT_EQ(record.useEmplacedWeapon, 0);
  EXPECT_FALSE(ReadOrderParam(record, "Colour", "red"));
}

// Saves a record with direction 0, checks the raw floats in the stream, then loads it with
// direction 1. Reading the raw stream matters because a row order that was wrong in the same way
// on both sides would still survive a plain save and load.
TEST(OrderRecordTest, TheSavedFormWritesTheAreaRowsInTheOrder0321AndReadsThemBack) {
  COrderParams record;
  // Sixteen different values, 1 to 16, so that a row or column written in the wrong place shows up
  // as a mismatch.
  for (int i = 0; i < 16; ++i) record.areaTransform.m[i] = static_cast<float>(i + 1);
  record.areaHalfExtents = Vector3{4.0f, 3.0f, 6.0f};
  record.idle = kIdlePatrol;
  record.reserved4 = 77;
  record.useEmplacedWeapon = 1;
  CBitBuffer buffer(256);
  record.Serialize(buffer, 0);
  // The position counts bits: 35 words of 32 bits make 1120, and three more bits follow them. A
  // field added to or dropped from the saved form changes this number.
  EXPECT_EQ(buffer.GetPosition(), 1123u);
  ASSERT_TRUE(buffer.SetPosition(0));
  const int rows[] = {0, 3, 2, 1};
  for (int row : rows)
    for (int column = 0; column < 4; ++column)
      EXPECT_FLOAT_EQ(buffer.ReadFloat(), record.areaTransform.At(row, column)) << row << "," << column;
  // Back to the start, because the raw reads above have moved the position past the sixteen
  // floats.
  ASSERT_TRUE(buffer.SetPosition(0));
  COrderParams back;
  back.Serialize(buffer, 1);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(back.areaTransform.m[i], record.areaTransform.m[i]) << i;
  EXPECT_EQ(back.idle, kIdlePatrol);
  EXPECT_EQ(back.reserved4, 77u);
  EXPECT_EQ(back.useEmplacedWeapon, 1);
  EXPECT_EQ(back.goalsEnabled, 1);
  // Any other direction does nothing.
  const uint32_t before = buffer.GetPosition();
  // The position is the witness here: a direction that wrote or read anything would have moved it.
  back.Serialize(buffer, 4);
  EXPECT_EQ(buffer.GetPosition(), before);
}

// Fills the matrix with 123 to stand for stale memory, lets InitOrderParams clear it, and then
// compares the saved bits with those of a default record. Equal orders must save equal bits,
// whatever the memory held before.
TEST(OrderRecordTest, AnOrderWithoutAnAreaSavesZerosWhateverItsMemoryHeld) {
  COrderParams record;
  for (float& value : record.areaTransform.m) value = 123.0f;
  InitOrderParams(record);
  for (float value : record.areaTransform.m) EXPECT_EQ(value, 0.0f);
  CBitBuffer first(256);
  CBitBuffer second(256);
  record.Serialize(first, 0);
  COrderParams().Serialize(second, 0);
  ASSERT_TRUE(first.SetPosition(0));
  ASSERT_TRUE(second.SetPosition(0));
  // Compares the 35 whole words, 1120 bits; the three bits that end the record are not part of
  // this comparison.
  for (int word = 0; word < 35; ++word) EXPECT_EQ(first.ReadBits(32), second.ReadBits(32)) << word;
}

TEST(OrderRecordTest, TheAreaTestIncludesItsBounds) {
  COrderParams record;
  record.hasArea = 1;
  // A new record's matrix is all zeros, so the unit axes have to be set before the box has any
  // orientation.
  for (int i = 0; i < 3; ++i) record.areaTransform.At(i, i) = 1.0f;
  // Row 3 holds the box's centre, here (1, 0, 1). With half extents (2, 3, 4) the box spans x from
  // -1 to 3, y from -3 to 3 and z from -3 to 5, so the case (-1, 3, 5) is a corner lying on three
  // bounds at once.
  record.areaTransform.At(3, 0) = 1.0f;
  record.areaTransform.At(3, 2) = 1.0f;
  record.areaHalfExtents = Vector3{2.0f, 3.0f, 4.0f};
  struct Case {
    Vector3 point;
    bool inside;
  } cases[] = {
      {{1.0f, 0.0f, 1.0f}, true},   {{3.0f, 0.0f, 1.0f}, true},  {{-1.0f, 3.0f, 5.0f}, true},
      {{3.25f, 0.0f, 1.0f}, false}, {{1.0f, -3.5f, 1.0f}, false}, {{1.0f, 0.0f, -3.25f}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(record.AreaContains(c.point), c.inside) << c.point.x << " " << c.point.z;
  // The matrix and extents stay as they were, yet even the centre is now refused: hasArea is
  // tested, not the box alone.
  record.hasArea = 0;
  EXPECT_FALSE(record.AreaContains(Vector3{1.0f, 0.0f, 1.0f}));
}

// --- The composite rule ---

int g_destroyed = 0;

// A goal with a fixed score that counts how often it is asked and run. Without children it acts as
// a leaf; with children it hands over to CMemberGoal, so the tests exercise the real composite
// rule on leaves whose answers they know.
class ScriptedGoal final : public CMemberGoal {
 public:
  explicit ScriptedGoal(float score = 0.0f) : score_(score) {}
  // Counts into a global because the goal itself is gone by the time the test looks at the number.
  ~ScriptedGoal() override { ++g_destroyed; }
  float Evaluate(uint8_t* conditions) override {
    if (children_.IsEmpty()) {
      ++evaluations;
      return score_;
    }
    return CMemberGoal::Evaluate(conditions);
  }
  void Execute() override {
    if (children_.IsEmpty())
      ++executions;
    else
      CMemberGoal::Execute();
  }
  const char* Name() const override { return "ScriptedGoal"; }
  // Returns the new child so that calls can be chained into deeper trees. The parent's list owns
  // the child from here on; the caller keeps the pointer for looking only and must not delete it.
  ScriptedGoal* Add(float score) {
    auto* child = new ScriptedGoal(score);
    children_.PushBack(child);
    return child;
  }
  int evaluations = 0;
  int executions = 0;

 private:
  float score_;
};

// Children are asked in list order and the first score above zero ends the search. For {1.0, 2.0}
// the first child wins with 1.0 and the higher second score is never seen; for {-0.5, 0.25} the
// first is asked and passed over, and the result is 0.25 after two questions.
TEST(MemberGoalCompositeTest, TheFirstChildScoringAboveZeroWinsAndTheRestAreNotAsked) {
  struct Case {
    std::vector<float> scores;
    int selected;  // -1: none
    float result;
    int evaluated;  // children asked
  } cases[] = {
      {{0.0f, 0.7f, 1.0f}, 1, 0.7f, 2},
      {{1.0f, 2.0f}, 0, 1.0f, 1},
      {{-1.0f, 0.0f}, -1, 0.0f, 2},
      {{-0.5f, 0.25f}, 1, 0.25f, 2},
      {{}, -1, 0.0f, 0},
  };
  for (const Case& c : cases) {
    ScriptedGoal root;
    std::vector<ScriptedGoal*> children;
    for (float score : c.scores) children.push_back(root.Add(score));
    uint8_t conditions = 0;
    // For the empty case the root has no children and so answers as a leaf, with its own default
    // score of 0.0.
    EXPECT_FLOAT_EQ(root.Evaluate(&conditions), c.result);
    int asked = 0;
    for (const ScriptedGoal* child : children) asked += child->evaluations;
    EXPECT_EQ(asked, c.evaluated);
    EXPECT_EQ(root.Selected(), c.selected < 0 ? nullptr : children[static_cast<size_t>(c.selected)]);
    // Execute relies on the choice the Evaluate before it stored. When no child was selected, none
    // of them runs.
    root.Execute();
    for (size_t i = 0; i < children.size(); ++i)
      EXPECT_EQ(children[i]->executions, static_cast<int>(i) == c.selected ? 1 : 0);
  }
}

TEST(MemberGoalCompositeTest, DeletingTheRootDeletesEveryGoalOnce) {
  // Goals destroyed by other tests are counted in the same global, so it has to start from zero
  // here.
  g_destroyed = 0;
  auto* root = new ScriptedGoal();
  ScriptedGoal* branch = root->Add(0.0f);
  branch->Add(1.0f);
  branch->Add(0.0f)->Add(1.0f);
  root->Add(1.0f);
  delete root;
  // The root, its two children, the two goals under branch and the one goal below the second of
  // those make six. A lower count would mean a leak, a higher one a double deletion.
  EXPECT_EQ(g_destroyed, 6);
}

// --- Goals on soldiers of an empty level ---

class GoalTreeTest : public MemberSoldierFixture {
 protected:
  // Returns a reference to the shared scripts generator, so setting its state here decides the
  // draws the goals make, and reading it afterwards shows how many they made.
  static CRandom& Scripts() { return CGameRandom::Get().Generator(CGameRandom::kScripts); }
};

// The order of the children is part of what is checked, since the first one to score above zero
// wins. Area and emplaced weapon come before the advance goals, and the engage goal comes last. A
// random advance puts its random goal ahead of the plain one; a sequential advance without a path
// adds no advance goal at all.
TEST_F(GoalTreeTest, TheOrderChoosesTheAdvanceChildren) {
  AddPath("route", {Vector3{0.0f, 0.0f, 0.0f}, Vector3{5.0f, 0.0f, 0.0f}});
  struct Case {
    uint32_t advance;
    uint32_t engage;
    const char* path;
    uint8_t area;
    uint8_t emplaced;
    std::vector<std::string> children;
  } cases[] = {
      {kOrderModeNormal, kOrderModeNormal, nullptr, 0, 0, {"CMemberGoalAdvanceToCover", "CMemberGoalEngage"}},
      {kAdvanceRandom,
       kEngageSniper,
       "route",
       0,
       0,
       {"CMemberGoalRandomAdvanceOnPath", "CMemberGoalAdvanceOnPath", "CMemberGoalSnipe"}},
      {kAdvanceRandom,
       0,
       nullptr,
       0,
       0,
       {"CMemberGoalRandomAdvanceToCover", "CMemberGoalAdvanceToCover"}},
      {kAdvanceSequential,
       kEngageNoFire,
       nullptr,
       1,
       1,
       {"CMemberGoalReturnToArea", "CMemberGoalUseEmplacedWeapon", "CMemberGoalHoldFire"}},
      {kAdvanceSequential, 0, "route", 0, 0, {"CMemberGoalSequentialAdvance"}},
      // A path name that names no path is no path.
      {kOrderModeNormal, CrcStringConst("Other"), "nowhere", 0, 0, {"CMemberGoalAdvanceToCover"}},
  };
  for (const Case& c : cases) {
    COrderParams order;
    order.advance = c.advance;
    order.engage = c.engage;
    order.path = c.path != nullptr ? CrcString(0, c.path) : 0;
    order.hasArea = c.area;
    order.useEmplacedWeapon = c.emplaced;
    CMemberGoalAdvance advance;
    // Choosing the children needs the order alone, so no member is passed.
    advance.Init(nullptr, order);
    EXPECT_EQ(ChildNames(advance), c.children);
  }
  COrderParams order;
  CMemberGoalRoot root;
  root.Init(nullptr, order);
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"CMemberGoalReact", "CMemberGoalSelfPreservation",
                                                        "CMemberGoalFlee", "CMemberGoalAdvance", "CMemberGoalSearch",
                                                        "CMemberGoalIdle"}));
  // The head of the root's list is the react goal. Unstack stands before TakeCover, so a soldier
  // who has to step apart does that first.
  EXPECT_EQ(ChildNames(*root.Children().Head()->value),
            (std::vector<std::string>{"CMemberGoalUnstack", "CMemberGoalTakeCover"}));
}

TEST_F(GoalTreeTest, TheIdleModeChoosesTheIdleChild) {
  struct Case {
    uint32_t idle;
    const char* child;
  } cases[] = {
      {kIdlePatrol, "CMemberGoalPatrol"},         {kIdlePatrolRun, "CMemberGoalPatrol"},
      {kIdleWander, "CMemberGoalWander"},         {kIdleWanderRun, "CMemberGoalWander"},
      {kIdleFollow, "CMemberGoalFollow"},         {kIdleHostileLoc, "CMemberGoalHostileLoc"},
      {kIdleHostileLocRand, "CMemberGoalHostileLocRand"}, {kIdleDespawn, "CMemberGoalDespawn"},
      {0, "CMemberGoalWait"},                     {CrcStringConst("<None>"), "CMemberGoalWait"},
  };
  for (const Case& c : cases) {
    COrderParams order;
    order.idle = c.idle;
    CMemberGoalIdle idle;
    idle.Init(nullptr, order);
    // Exactly one child is expected: the idle goal picks a single behaviour, and both 0 and the
    // hash of "<None>" end in waiting.
    EXPECT_EQ(ChildNames(idle), std::vector<std::string>{c.child});
  }
  COrderParams run;
  run.idle = kIdlePatrolRun;
  CMemberGoalPatrol patrol;
  patrol.Init(nullptr, run);
  // Walking and running patrols share one class, so the child's name cannot tell them apart;
  // Runs() carries the difference from the order's idle value.
  EXPECT_TRUE(patrol.Runs());
  run.idle = kIdlePatrol;
  CMemberGoalPatrol walk;
  walk.Init(nullptr, run);
  EXPECT_FALSE(walk.Runs());
}

TEST_F(GoalTreeTest, TheRandomAdvanceDrawsFirstAndComparesItInSinglePrecision) {
  // The draw of 0.84 stops, that of 0.86 goes on; a new state of 0xD9999980
  // is exactly 0.85 once rounded to float and goes on, one below it stops.
  struct Case {
    uint32_t state;
    bool goes_on;
  } cases[] = {{0x07D5D715u, false}, {0x2B95DE2Fu, true}, {0xB5CD2F65u, true}, {0xB6ECD6A0u, false}};
  for (const Case& c : cases) {
    CRandom draw(c.state);
    // The f suffix matters. The state 0xD9999980 divided by 2^32 is slightly below 0.85, so a
    // comparison in double would stop. As a float it lies halfway between two neighbours and
    // rounds to the even one, 0xD9999A00, which is 0.85f itself and therefore not less than it.
    EXPECT_EQ(!(draw.NextFloat() < 0.85f), c.goes_on) << std::hex << c.state;
  }
  CMemberSoldier* member = Member("advancer", Vector3{0.0f, 0.0f, 0.0f});
  COrderParams order;
  CMemberGoalRandomAdvanceToCover goal;
  goal.Init(member, order);
  for (const Case& c : cases) {
    Scripts().SetState(c.state);
    uint8_t conditions = 0;
    // No target: the goal does not apply, but its draw is made every time.
    EXPECT_EQ(goal.Evaluate(&conditions), 0.0f);
    // A second generator stepped once from the same state gives the state expected after one draw.
    // Skipping the draw when there is no target would shift every later number taken from the
    // shared generator.
    CRandom expected(c.state);
    expected.NextU32();
    EXPECT_EQ(Scripts().GetState(), expected.GetState());
  }
  // The stay after the move: 8.0 + 4.0 r with the next draw.
  Scripts().SetState(0x2B95DE2Fu);
  goal.Execute();
  CRandom expected(0x2B95DE2Fu);
  // The draw from this state is about 0.86, which gives a stay of about 8.0 + 4.0 * 0.86 = 11.44;
  // the possible stays run from 8.0 up to 12.0.
  EXPECT_FLOAT_EQ(goal.LastStay(), 8.0f + 4.0f * expected.NextFloat());
}

TEST_F(GoalTreeTest, TakeCoverAsksTheDistanceItsDirectionModeGives) {
  CMemberSoldier* member = Member("coverer", Vector3{1.0f, 0.0f, 2.0f});
  const Vector3 threat{10.0f, 0.0f, 0.0f};
  struct Case {
    int32_t count;
    float distance;
  } cases[] = {{2, 6.0f}, {1, 8.0f}, {0, 0.0f}, {3, 0.0f}, {6, 0.0f}};
  // The count is passed on unchanged as the direction mode. Mode 2 asks for 6.0 and mode 1 for
  // 8.0, while 0, 3 and 6 leave the distance at 0.0.
  for (const Case& c : cases) {
    const MemberCoverRequest request = member->TakeCoverRequest(threat, c.count, true, false);
    EXPECT_FLOAT_EQ(request.maxDistance, c.distance) << c.count;
    EXPECT_EQ(request.directionMode, static_cast<uint32_t>(c.count));
    EXPECT_TRUE(request.hiddenFromAll);
    EXPECT_TRUE(request.mustFireAt);
    EXPECT_TRUE(request.arriveStanding);
    EXPECT_FALSE(request.chooseOnly);
    EXPECT_EQ(request.constraintMask, 0u);
    EXPECT_TRUE(request.hasNearPoint);
    // The member stands at z = 2 and the threat at z = 0, so this tells that the search is centred
    // on the member and not on the threat.
    EXPECT_FLOAT_EQ(request.nearPoint.z, 2.0f);
  }
  // This member has been given no order area, so the search falls back to a circle of 25 and the
  // box extents stay zero.
  const CCoverSearchArea circle = member->GetCoverSearchArea(false, false);
  EXPECT_EQ(circle.kind, CAISearchRegion::kCircle);
  EXPECT_FLOAT_EQ(circle.radius, 25.0f);
  EXPECT_FLOAT_EQ(circle.half_extents.x, 0.0f);
}

TEST_F(GoalTreeTest, PointQueriesOfTheMember) {
  CMemberSoldier* member = Member("asker", Vector3{0.0f, 0.0f, 0.0f});
  // Seen from the origin without height, the first and third points are both 5.0 away (3, 4 and 5)
  // and the second about 5.66. Index 0 therefore needs both the ignored height of 9 and the first
  // of two equals to win.
  AddPath("points", {Vector3{3.0f, 9.0f, 4.0f}, Vector3{4.0f, 0.0f, 4.0f}, Vector3{-3.0f, 0.0f, 4.0f}});
  const CWaypointPath* path = CScriptManager::Get().FindPath(CrcStringConst("points"));
  ASSERT_NE(path, nullptr);
  // At exactly the radius across, the height ignored; the first of equals.
  EXPECT_EQ(member->FindNearestPathPoint(path, 5.0f), 0);
  EXPECT_EQ(member->FindNearestPathPoint(path, 4.99f), -1);
  EXPECT_EQ(member->FindNearestPathPoint(nullptr, 5.0f), -1);
  // Ten free points drawn from generator state 0: index 2.
  CList<Vector3> points;
  for (int i = 0; i < 10; ++i) points.PushBack(Vector3{static_cast<float>(i) * 3.0f, 0.0f, 10.0f});
  Scripts().SetState(0);
  const Vector3* picked = member->PickRandomFreePoint(&points, Vector3{0.0f, 0.0f, 30.0f});
  ASSERT_NE(picked, nullptr);
  // From state 0 the next state is 0x3C6EF35F, about 0.236 of the full range; times ten points
  // that is 2.36, cut to index 2, and the points stand 3.0 apart.
  EXPECT_FLOAT_EQ(picked->x, 6.0f);
  EXPECT_FLOAT_EQ(picked->y, 0.0f);
  // This is the state after a single step, so the pick costs one draw.
  EXPECT_EQ(Scripts().GetState(), 0x3C6EF35Fu);
  EXPECT_EQ(member->PickRandomFreePoint(nullptr, Vector3{}), nullptr);
  // The nearest free point, however far.
  CList<Vector3> far;
  far.PushBack(Vector3{1500.0f, 0.0f, 0.0f});
  const Vector3* nearest = member->FindNearestFreePoint(&far, Vector3{});
  ASSERT_NE(nearest, nullptr);
  EXPECT_FLOAT_EQ(nearest->x, 1500.0f);
}

TEST_F(GoalTreeTest, OnlyTheSmallerNameOfAStackedPairStepsApart) {
  // The first point lies within 1.0 of both soldiers and is passed over. The second is nearest of
  // the rest for either of them: 4.0 against about 4.24 from x = 0, and 3.7 against about 4.04
  // from x = 0.3. The expected destination thus does not depend on who has the smaller id.
  AddPath("spread", {Vector3{0.25f, 0.0f, 0.0f}, Vector3{4.0f, 0.0f, 0.0f}, Vector3{3.0f, 0.0f, 3.0f}});
  struct Case {
    float apart;
    bool grouped;
    bool smaller_moves;
  } cases[] = {{0.3f, true, true}, {0.5f, true, false}, {0.3f, false, false}};
  for (const Case& c : cases) {
    CMemberSoldier* a = Member("stack_a", Vector3{0.0f, 0.0f, 0.0f});
    CMemberSoldier* b = Member("stack_b", Vector3{c.apart, 0.0f, 0.0f});
    CCore* core_a = a->GetUnit();
    CCore* core_b = b->GetUnit();
    COrderParams order;
    order.path = CrcStringConst("spread");
    core_a->order = order;
    core_b->order = order;
    // The ungrouped case stands just as close as the first one, so the missing live group is the
    // sole reason nobody moves.
    if (c.grouped) {
      CGroup& group = CGroupManager::Get().GetOrCreateGroup(CrcStringConst("stackers"));
      group.units = {core_a, core_b};
      ASSERT_NE(CGroupManager::Get().BuildGroupAI(CrcStringConst("stackers")), nullptr);
    }
    // The ids decide who moves, so the test asks for them instead of assuming that "stack_a" has
    // the smaller one. If both moved, they could end up stacked again at the same point.
    CMemberSoldier* smaller = core_a->entity_id < core_b->entity_id ? a : b;
    CMemberSoldier* larger = smaller == a ? b : a;
    CMemberGoalUnstack small_goal;
    small_goal.Init(smaller, order);
    CMemberGoalUnstack large_goal;
    large_goal.Init(larger, order);
    uint8_t conditions = 0;
    EXPECT_EQ(small_goal.Evaluate(&conditions), c.smaller_moves ? 1.0f : 0.0f) << c.apart << " " << c.grouped;
    EXPECT_EQ(large_goal.Evaluate(&conditions), 0.0f);
    if (c.smaller_moves) {
      // The nearest path point more than 1.0 away.
      Vector3 to;
      ASSERT_TRUE(small_goal.GetDestination(to));
      EXPECT_FLOAT_EQ(to.x, 4.0f);
    }
    // The next case uses the same unit and group names, so the level is emptied and set up afresh
    // between cases.
    TearDown();
    SetUp();
  }
}

TEST_F(GoalTreeTest, AHostileInSightMakesTheSoldierTakeCoverUnlessHeIsDown) {
  CMemberSoldier* member = Member("sentry", Vector3{0.0f, 0.0f, 0.0f});
  CAIActor* own = member->GetActor();
  own->side = 0;
  CMemberSoldier* enemy = Member("intruder", Vector3{5.0f, 0.0f, 0.0f});
  auto* enemy_soldier = static_cast<CAISoldier*>(enemy->GetActor());
  enemy_soldier->side = 1;
  // Without navigation regions a line of sight reaches as far as the
  // rules' sight range.
  float& reach = CSideRelations::Get().rules.range_ldr;
  // The rules are shared by the whole process, so the old range is kept and put back at the end.
  // The checks in between are EXPECT, which carry on after a failure, so the restore is still
  // reached.
  const float kept_reach = reach;
  reach = 100.0f;
  CMemberGoalTakeCover goal;
  goal.Init(member, COrderParams());
  uint8_t conditions = 0;
  // Not hostile to him: nothing to react to.
  EXPECT_EQ(goal.Evaluate(&conditions), 0.0f);
  // Bit n of the mask marks side n as hostile, so 1u << 1 names the intruder's side 1. Nothing
  // else has changed since the 0.0 above.
  own->threat_list.hostile_mask = 1u << 1;
  EXPECT_EQ(goal.Evaluate(&conditions), 1.0f);
  EXPECT_EQ(goal.EnemyId(), enemy->GetUnit()->entity_id);
  enemy_soldier->down = true;
  EXPECT_EQ(goal.Evaluate(&conditions), 0.0f);
  reach = kept_reach;
}

TEST_F(GoalTreeTest, PatrolWanderDespawnAndFollowPickTheirPoints) {
  CMemberSoldier* member = Member("walker", Vector3{8.0f, 0.0f, 0.0f});
  CCore* unit = member->GetUnit();
  // The points are 2.0 apart and the walker stands on the last, index 4, so the next index has to
  // wrap round to 0.
  AddPath("beat", {Vector3{0.0f, 0.0f, 0.0f}, Vector3{2.0f, 0.0f, 0.0f}, Vector3{4.0f, 0.0f, 0.0f},
                   Vector3{6.0f, 0.0f, 0.0f}, Vector3{8.0f, 0.0f, 0.0f}});
  AddPath("three", {Vector3{8.0f, 0.0f, 0.0f}, Vector3{20.0f, 0.0f, 0.0f}, Vector3{30.0f, 0.0f, 0.0f}});
  AddPath("one", {Vector3{8.0f, 0.0f, 0.2f}});
  COrderParams order;
  order.idlePath = CrcStringConst("beat");
  unit->order = order;
  // Standing at the last point, the patrol heads for the first.
  CMemberGoalPatrol patrol;
  patrol.Init(member, order);
  patrol.Execute();
  EXPECT_EQ(patrol.LastTarget(), 0);
  // Standing on point 0 of three, state 0 draws 0, 0, 2.
  order.idlePath = CrcStringConst("three");
  unit->order = order;
  CMemberGoalWander wander;
  wander.Init(member, order);
  Scripts().SetState(0);
  wander.Execute();
  // With three points the draws are about 0.236, 0.279 and 0.820, giving indices 0, 0 and 2. He
  // stands on point 0, so the first two are rejected and drawn again; the state checked next is
  // the one after three steps.
  EXPECT_EQ(wander.LastTarget(), 2);
  EXPECT_EQ(Scripts().GetState(), 0xD1CCF6E9u);
  // A path of one point he stands on: one draw, and he waits.
  order.idlePath = CrcStringConst("one");
  // The wander goal is not initialised again, yet it goes by the new path: it takes the path from
  // the unit's order when it executes, not from the one given to Init.
  unit->order = order;
  Scripts().SetState(0);
  wander.Execute();
  EXPECT_EQ(wander.LastTarget(), -1);
  // One step from state 0: with a single point there is nothing else to draw, so the redraw must
  // not loop.
  EXPECT_EQ(Scripts().GetState(), 0x3C6EF35Fu);
  // Within 1.5 of a point of the despawn path: he leaves at once.
  CMemberGoalDespawn despawn;
  despawn.Init(member, order);
  despawn.Execute();
  EXPECT_TRUE(CSpawnManager::Get().IsQueuedForDespawn(unit));
  // The spawn manager outlives this test while the unit does not, so the queue must not keep a
  // pointer to it.
  CSpawnManager::Get().despawn_now.clear();
}

TEST_F(GoalTreeTest, AFollowerMovesOnlyBeyondTenOfHisLeader) {
  CMemberSoldier* member = Member("follower", Vector3{0.0f, 0.0f, 0.0f});
  CMemberSoldier* leader = Member("leader", Vector3{10.0f, 0.0f, 0.0f});
  COrderParams order;
  order.idle = kIdleFollow;
  order.followedEntity = leader->GetUnit()->entity_id;
  member->GetUnit()->order = order;
  CMemberGoalFollow follow;
  follow.Init(member, order);
  CAIActionManager& actions = CAIActionManager::Get();
  // The id counter stands in for the actions themselves: if it has not moved, no action was
  // queued.
  const uint32_t before = actions.NextId();
  follow.Execute();
  EXPECT_EQ(actions.NextId(), before);  // at 10.0 he stays
  // The leader was added last, so the last unit is his; adding another member after him would move
  // the wrong one.
  units_.back()->SetPosition(Vector3{10.01f, 0.0f, 0.0f});
  // In a team, the cover near the leader becomes his reserved destination:
  // he counts as moving.
  auto* soldier = static_cast<CAISoldier*>(member->Soldier());
  CAIManager::Get().AddSoldierToTeam(soldier, CrcString(0, "follower_FT"), false, false, false);
  ASSERT_NE(soldier->GetTeam(), nullptr);
  // Cleared first, so that the flag found set afterwards can only come from the Execute in
  // between.
  soldier->flag_a &= ~kSoldierBusy;
  follow.Execute();
  EXPECT_GT(actions.NextId(), before);  // at 10.01 he looks for cover near the leader
  EXPECT_NE(soldier->flag_a & kSoldierBusy, 0u);
  // The team goes with the test's level.
  soldier->GetTeam()->RemoveMember(soldier, true, false);
  CAIManager::Get().TeardownLevel();
}

TEST_F(GoalTreeTest, EveryDecisionArmsTheNextOneEvenWithoutAPathOrALeader) {
  struct Case {
    uint32_t idle;
  } cases[] = {{kIdlePatrol}, {kIdleWander}, {kIdleDespawn}, {kIdleFollow}, {kIdleHostileLoc}, {0}};
  for (const Case& c : cases) {
    CMemberSoldier* member = Member("thinker", Vector3{0.0f, 0.0f, 0.0f});
    COrderParams order;
    order.idle = c.idle;
    order.idlePath = CrcStringConst("no_such_path");
    order.followedEntity = CrcStringConst("nobody");
    // Taking the order builds the tree and makes the first decision at once, which is why the
    // checks below need no frame to pass.
    member->GetUnit()->TakeOrder(order);
    ASSERT_NE(member->GoalRoot(), nullptr);
    EXPECT_TRUE(member->TriggersReady());
    EXPECT_GE(PendingOf(member), 1) << std::hex << c.idle;
    // Idle is the last of the root's children and has a single child, so that child must be the
    // selected leaf: without an enemy, a path or a leader none of the goals before it applies.
    EXPECT_EQ(member->GoalRoot()->SelectedLeaf()->Name(), std::string(ChildNames(
                                                              *member->GoalRoot()->Children().Tail()->value)[0]));
    TearDown();
    SetUp();
  }
  // An order without goals builds no tree and decides nothing.
  CMemberSoldier* member = Member("idler", Vector3{0.0f, 0.0f, 0.0f});
  COrderParams order;
  order.goalsEnabled = 0;
  member->GetUnit()->TakeOrder(order);
  EXPECT_EQ(member->GoalRoot(), nullptr);
  EXPECT_EQ(PendingOf(member), 0);
}

}  // namespace
