// The team's facing, line and fire geometry: the facing of a wall cell by
// mode, the members in line, whether a fire order is possible, the members
// that fire first, and the soldier's corner test.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/fire_order_test_support.h"
#include "ai/nav/nav_cell.h"
#include "ai/soldier_fire_orders.h"

namespace {

// A wall cell from (2, 0, 0) to (6, 0, 0): u = (1, 0, 0), n = (0, 0, 1).
struct FacingCase {
  const char* name;
  int32_t mode;
  // The flags and the height go to the cell's constructor unchanged; the mode is handed to
  // GetCellFacing, which picks the vector to build.
  uint16_t flags;
  float height;
  Vector3 point;
  Vector3 expected;
};

class CellFacingCases : public FireOrderTest, public ::testing::WithParamInterface<FacingCase> {};

TEST_P(CellFacingCases, GiveTheFacingOfTheMode) {
  const FacingCase& c = GetParam();
  CNavCell cell(0, nullptr, c.flags, c.height);
  cell.SetEnds(Vector3{2, 0, 0}, Vector3{6, 0, 0});
  Vector3 facing{0.6f, 0.0f, 0.8f};
  // The copy starts at nines, so it passes only if the call writes it. That holds in mode 6 too,
  // where the facing keeps its starting value (0.6, 0, 0.8) but must still be copied out.
  Vector3 copy{9, 9, 9};
  // The team is null here, so the modes in the table must manage with the cell and the point. Mode
  // 2, which needs the team's leader, has its own test.
  CAITeam::GetCellFacing(c.mode, &cell, nullptr, c.point, facing, &copy);
  EXPECT_FLOAT_EQ(facing.x, c.expected.x);
  EXPECT_FLOAT_EQ(facing.y, c.expected.y);
  EXPECT_FLOAT_EQ(facing.z, c.expected.z);
  EXPECT_FLOAT_EQ(copy.x, facing.x);
  EXPECT_FLOAT_EQ(copy.z, facing.z);
}

// A bit in the cell's flags. Mode 0 turns from n to -n on a flagged wall one unit high, while mode
// 7 still gives n on a flagged wall ten units high.
constexpr uint16_t kLow = 0x40;
// Mode 1 gives -u with the point on end A and u elsewhere; mode 4 gives the reverse. Being on the
// end allows a little slack: (2.01, 0, -0.01) is off by 0.01 on two axes and still counts as A,
// but 0.02 on x alone does not.
INSTANTIATE_TEST_SUITE_P(
    Modes, CellFacingCases,
    ::testing::Values(FacingCase{"Mode1OnEndA", 1, 0, 0, {2, 0, 0}, {-1, 0, 0}},
                      FacingCase{"Mode1WithinTolerance", 1, 0, 0, {2.01f, 0, -0.01f}, {-1, 0, 0}},
                      FacingCase{"Mode1Elsewhere", 1, 0, 0, {2.02f, 0, 0}, {1, 0, 0}},
                      FacingCase{"Mode4OnEndA", 4, 0, 0, {2, 0, 0}, {1, 0, 0}},
                      FacingCase{"Mode4Elsewhere", 4, 0, 0, {4, 0, 0}, {-1, 0, 0}},
                      FacingCase{"Mode0Wall", 0, 0, 0, {4, 0, 1}, {0, 0, 1}},
                      FacingCase{"Mode0LowWall", 0, kLow, 1.0f, {4, 0, 1}, {0, 0, -1}},
                      FacingCase{"Mode7TallFlaggedWall", 7, kLow, 10.0f, {4, 0, 1}, {0, 0, 1}},
                      FacingCase{"Mode5", 5, 0, 0, {4, 0, 1}, {0, 0, -1}},
                      FacingCase{"Mode6KeepsTheFacing", 6, 0, 0, {4, 0, 1}, {0.6f, 0, 0.8f}}),
    [](const ::testing::TestParamInfo<FacingCase>& info) { return std::string(info.param.name); });

// Mode 2 works from the leader's place to the point, so the cell may be null. With the point on
// the leader that difference has no length to normalise, and the leader's own facing is given
// instead.
TEST_F(FireOrderTest, Mode2FacesFromTheLeaderAndAtTheLeadersOwnPlaceKeepsItsLook) {
  CAITeam* team = TeamAt({{4, {4, 0, 0}}, {3, {3, 0, 0}}});
  const Vector3 look = Member(4)->GetFacing();
  Vector3 facing{0, 0, 0};
  CAITeam::GetCellFacing(2, nullptr, team, Vector3{4, 0, 0}, facing, nullptr);
  EXPECT_FLOAT_EQ(facing.x, look.x);
  EXPECT_FLOAT_EQ(facing.z, look.z);
  // From the leader the point lies (0, 5, -7) away. The height is dropped, and (0, 0, -7) scales
  // to (0, 0, -1).
  CAITeam::GetCellFacing(2, nullptr, team, Vector3{4, 5, -7}, facing, nullptr);
  EXPECT_FLOAT_EQ(facing.x, 0.0f);
  EXPECT_FLOAT_EQ(facing.y, 0.0f);
  EXPECT_FLOAT_EQ(facing.z, -1.0f);
}

struct LineCase {
  // How far slot 2 stands from the leader's line z = 2; the sign puts it on one side or the other.
  float off;
  bool in_line;
};

class MembersInLineCases : public FireOrderTest, public ::testing::WithParamInterface<LineCase> {};

// The limit of 0.5 is inclusive. With that offset slot 2 stands at z = 2.5, which a float holds
// exactly, so no rounding decides the case. Along (0, 0, 1) the line runs through the leader's x =
// 4 instead, and slots 3 and 2 are 3 and 9 units off it whatever the offset.
TEST_P(MembersInLineCases, HoldWithinHalfAUnitOfTheLeadersLine) {
  const LineCase& c = GetParam();
  CAITeam* team = TeamAt({{4, {4, 0, 2}}, {3, {1, 0, 2}}, {2, {-5, 0, 2 + c.off}}});
  EXPECT_EQ(team->AreMembersInLine(Vector3{1, 0, 0}, nullptr), c.in_line);
  // The same members across the line are never in it.
  EXPECT_FALSE(team->AreMembersInLine(Vector3{0, 0, 1}, nullptr));
}

INSTANTIATE_TEST_SUITE_P(Offsets, MembersInLineCases,
                         ::testing::Values(LineCase{0.0f, true}, LineCase{0.5f, true}, LineCase{-0.5f, true},
                                           LineCase{0.6f, false}, LineCase{-0.6f, false}));

// The target point is the same in all three calls, so the first two answers differ by the
// direction alone.
TEST_F(FireOrderTest, CanFireAtWantsALeaderAndAnOpeningWideEnoughForTheTeam) {
  LoadNav(kDoorwayRooms);
  CAITeam* team = TeamAt({{4, {9, 0, 5}}, {3, {8, 0, 5}}, {2, {7, 0, 5}}});
  const Vector3 far_point{30, 0, 30};
  // Through the doorway (2 wide) the three of the team do not fit.
  EXPECT_FALSE(team->CanFireAt(far_point, Vector3{1, 0, 0}));
  // Away from it they do.
  EXPECT_TRUE(team->CanFireAt(far_point, Vector3{-1, 0, 0}));
  // A team without a leader soldier cannot fire.
  CAITeam* empty = CAIManager::Get().CreateTeam(0, CrcStringConst("Empty"), 0, 0, squad_.get());
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->CanFireAt(far_point, Vector3{1, 0, 0}));
}

struct GroupCase {
  // An upper limit, not a promise: fewer may be chosen, but at least one is.
  int wanted;
  Vector3 direction;
};

class FireGroupCases : public FireOrderTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(FireGroupCases, PutEveryMemberInExactlyOneOfTheLists) {
  const GroupCase& c = GetParam();
  LoadNav(kCornerRoom);
  CAITeam* team = TeamAt({{4, {4, 0, 5}}, {3, {3, 0, 6}}, {2, {2, 0, 5}}, {1, {1, 0, 6}}});
  CList<CAISoldier*> shooters;
  CList<CAISoldier*> rest;
  // Starts true so that the false expected below must come from the call.
  bool corner = true;
  ASSERT_TRUE(team->ChooseFireGroup(c.direction, Vector3{5, 1, 5}, nullptr, c.wanted, &shooters, &rest, &corner,
                                    nullptr, nullptr));
  EXPECT_FALSE(corner);
  EXPECT_LE(shooters.Count(), c.wanted);
  EXPECT_GE(shooters.Count(), 1);
  EXPECT_EQ(shooters.Count() + rest.Count(), 4);
  // The sum of four alone would also pass with one member listed twice and another left out, so
  // each member is counted over both lists.
  for (CAISoldier* member : members_) {
    int seen = 0;
    for (CAISoldier* s : shooters) seen += s == member;
    for (CAISoldier* s : rest) seen += s == member;
    EXPECT_EQ(seen, 1) << "slot " << member->fire_team_slot;
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, FireGroupCases,
                         ::testing::Values(GroupCase{1, {1, 0, 0}}, GroupCase{2, {1, 0, 0}}, GroupCase{4, {1, 0, 0}},
                                           GroupCase{2, {0, 0, 1}}, GroupCase{4, {-0.6f, 0, 0.8f}}));

// The line runs east from (5, 1, 5). Were it to end at x = 10, slots 4, 3, 2 and 1 would stand
// about 6, 7.07, 8 and 9.06 from that end on the ground, so a group of two is slot 4 and then slot
// 3. The list keeps that order, nearest first.
TEST_F(FireOrderTest, TheFireGroupIsTheMembersNearestToWhereTheAimedLineEnds) {
  LoadNav(kCornerRoom);
  CAITeam* team = TeamAt({{4, {4, 0, 5}}, {3, {3, 0, 6}}, {2, {2, 0, 5}}, {1, {1, 0, 6}}});
  CList<CAISoldier*> shooters;
  ASSERT_TRUE(team->ChooseFireGroup(Vector3{1, 0, 0}, Vector3{5, 1, 5}, nullptr, 2, &shooters, nullptr, nullptr,
                                    nullptr, nullptr));
  ASSERT_EQ(shooters.Count(), 2);
  EXPECT_EQ(shooters.Head()->value, Member(4));
  EXPECT_EQ(shooters.Head()->next->value, Member(3));
  // A wall across the aimed line close by: no group.
  AddBox(Vector3{6, 1, 5}, Vector3{0.1f, 3, 3});
  shooters.Clear();
  EXPECT_FALSE(team->ChooseFireGroup(Vector3{1, 0, 0}, Vector3{5, 1, 5}, nullptr, 2, &shooters, nullptr, nullptr,
                                     nullptr, nullptr));
}

// The soldier stands by the class-1 south wall near its end B (10, 0, 0) and
// aims south from a line `off` east of that end.
struct CornerCase {
  float off;
  uint16_t order_word;
  bool holds;
};

class SoldierCornerCases : public FireOrderTest, public ::testing::WithParamInterface<CornerCase> {};

// The aim line runs due south at x = 10 + off, so it passes the corner at (10, 0, 0) at a distance
// of exactly `off`. The soldier's own distance to the corner stays the same in every case and
// cannot explain the change between 5.0 and 5.01.
TEST_P(SoldierCornerCases, CountACornerUpToFiveFromTheAimLine) {
  const CornerCase& c = GetParam();
  LoadNav(kCornerRoom);
  CAISoldier& soldier = NewSoldier();
  soldier.GetUnit()->SetPosition(Vector3{8, 0, 1});
  soldier.order_word = c.order_word;
  AISoldierCorner corner;
  const Vector3 start{10.0f + c.off, 0.0f, 5.0f};
  EXPECT_EQ(AICornerFireTest(soldier, start, Vector3{0, 0, -1}, Vector3{start.x, 0, -95}, corner), c.holds);
  if (c.order_word == 3) {
    // The corner wall is kept whatever the answer.
    ASSERT_NE(corner.cell, nullptr);
    // This also holds for the 5.01 case, so a filled corner does not mean the test succeeded;
    // callers must go by the returned value.
    EXPECT_TRUE(corner.at_end);
  }
}

// The last two cases share the distance 1.0 and differ only in the order word: 3 is accepted and 2
// is refused.
INSTANTIATE_TEST_SUITE_P(Distances, SoldierCornerCases,
                         ::testing::Values(CornerCase{5.0f, 3, true}, CornerCase{5.01f, 3, false},
                                           CornerCase{1.0f, 3, true}, CornerCase{1.0f, 2, false}));

}  // namespace
