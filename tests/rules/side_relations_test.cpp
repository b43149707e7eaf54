// The side relations: the construction defaults, the masks, "Sides.csv" and
// its row rules, the lethal hit zone and the small helpers.
#include <gtest/gtest.h>

#include <string>

#include "ai/ai_soldier.h"
#include "core/time/game_random.h"
#include "rules/cover_segment.h"
#include "rules_test_support.h"
#include "world/game_object.h"

namespace {

class SideRelationsTest : public RulesTest {
 protected:
  // Loads a "Sides.csv" of a header line and the given data lines.
  bool LoadSides(const std::string& rows) {
    MountedFiles files("Sides.csv", "Side,A,B,C\n" + rows);
    return Rules().LoadSides();
  }
  static uint8_t R(int a, int b) { return CSideRelations::Get().relations[a][b]; }
};

TEST_F(SideRelationsTest,
       BeforeAnyFileEverySideIsHostileAndCuriousTowardEveryOtherAndFollowsTheOpposingForce) {
  for (uint32_t side = 0; side < 32; ++side) {
    EXPECT_EQ(Rules().GetHostileMask(side), 0xFFFFFFFFu);
    EXPECT_EQ(Rules().GetCuriousMask(side), 0xFFFFFFFFu);
    EXPECT_EQ(Rules().GetRulesSet(side), 1);
    EXPECT_FALSE(Rules().HasSlowDeath(side));
    EXPECT_EQ(CSideRelations::GetSideBit(side), 1u << side);
  }
  // Sides outside 0..31.
  EXPECT_EQ(Rules().GetHostileMask(32), 0u);
  EXPECT_EQ(Rules().GetCuriousMask(0xFFFFFFFFu), 0u);
  EXPECT_EQ(CSideRelations::GetSideBit(32), 0u);
  EXPECT_EQ(Rules().GetRulesSet(40), 1);
  EXPECT_FALSE(Rules().HasSlowDeath(32));
}

TEST_F(SideRelationsTest, RowsSetRelationsAndMirrorThemToAnEarlierRowOnlyWhileItHoldsTheDefault) {
  struct Case {
    const char* rows;
    int a, b;
    uint8_t expected;
  };
  const Case cases[] = {
      // An empty cell keeps its column.
      {"r0,,HOSTILE\n", 0, 1, 1},
      {"r0,,HOSTILE\n", 0, 0, 3},
      // Row 1 mirrors into row 0 only where row 0 left the default.
      {"r0,HOSTILE,FRIENDLY\nr1,CURIOUS\n", 0, 0, 1},
      {"r0,HOSTILE,FRIENDLY\nr1,CURIOUS\n", 0, 1, 0},
      {"r0,HOSTILE,FRIENDLY\nr1,CURIOUS\n", 1, 0, 2},
      {"r0,FRIENDLY\nr1,HOSTILE\n", 0, 1, 1},
      {"r0,FRIENDLY\nr1,HOSTILE\n", 1, 0, 1},
      {"r0,,CURIOUS\nr1,FRIENDLY,FRIENDLY\n", 1, 0, 0},
      {"r0,,CURIOUS\nr1,FRIENDLY,FRIENDLY\n", 1, 1, 0},
      {"r0,,CURIOUS\nr1,FRIENDLY,FRIENDLY\n", 0, 1, 2},
      // A row never mirrors into a later one.
      {"r0,,HOSTILE\n", 1, 0, 3},
  };
  for (const Case& c : cases) {
    ResetCombatRules();
    ASSERT_TRUE(LoadSides(c.rows));
    EXPECT_EQ(R(c.a, c.b), c.expected) << c.rows << " [" << c.a << "][" << c.b << "]";
  }
}

TEST_F(SideRelationsTest, CellsThatAreNotExactlyAKeywordChangeNothingButKeepTheirColumns) {
  const char* const rows[] = {
      "r0,hostile\n",   "r0,HOSTILE \n", "r0, HOSTILE\n",
      "r0,HOSTILE\r\n",  // the line reader keeps the carriage return
      "r0,HOSTILEX\n",
  };
  for (const char* row : rows) {
    ResetCombatRules();
    ASSERT_TRUE(LoadSides(row));
    EXPECT_EQ(R(0, 0), 3) << row;
  }
  // A cell longer than 16 characters names nothing, and the cells after it
  // stay in their columns.
  ResetCombatRules();
  ASSERT_TRUE(LoadSides("r0,FRIENDLYFRIENDLYFRIENDLY,FRIENDLY,HOSTILE\n"));
  EXPECT_EQ(R(0, 0), 3);
  EXPECT_EQ(R(0, 1), 0);
  EXPECT_EQ(R(0, 2), 1);
  EXPECT_EQ(R(0, 3), 3);
}

TEST_F(SideRelationsTest, PropertyCellsActOnTheRowsSideAndLeaveTheRelationsAlone) {
  ASSERT_TRUE(LoadSides("r0,SLOWDEATH,OPFORRULES\nr1,USRULES\nr2,,,CIVRULES\n"));
  EXPECT_TRUE(Rules().HasSlowDeath(0));
  EXPECT_FALSE(Rules().HasSlowDeath(1));
  EXPECT_EQ(Rules().GetRulesSet(0), 1);
  EXPECT_EQ(Rules().GetRulesSet(1), 0);
  EXPECT_EQ(Rules().GetRulesSet(2), 2);
  EXPECT_EQ(R(0, 0), 3);
  EXPECT_EQ(R(0, 1), 3);
  EXPECT_EQ(Rules().GetHostileMask(0), 0xFFFFFFFFu);
}

TEST_F(SideRelationsTest, LinesWithoutACommaUseNoSideAndARowEndsWithItsLine) {
  // A blank line and a line without a comma take no side index; "r1,HOSTILE,"
  // ends its row at the last comma.
  ASSERT_TRUE(LoadSides("r0,FRIENDLY\n\nno comma here\nr1,HOSTILE,\nr2,,CURIOUS\n"));
  EXPECT_EQ(R(0, 0), 0);
  EXPECT_EQ(R(1, 0), 1);
  EXPECT_EQ(R(1, 1), 3);
  EXPECT_EQ(R(2, 1), 2);
  // The last line counts only when a line feed ends it.
  ResetCombatRules();
  ASSERT_TRUE(LoadSides("r0,FRIENDLY\nr1,HOSTILE"));
  EXPECT_EQ(R(0, 0), 0);
  EXPECT_EQ(R(1, 0), 3);
}

TEST_F(SideRelationsTest, OnlyTheFirst32DataLinesAreReadAndLongLinesAreCut) {
  // The 32nd cell names side 31; a 33rd is beyond the row.
  ASSERT_TRUE(LoadSides("r0" + std::string(32, ',') + "FRIENDLY\nr1" + std::string(33, ',') + "FRIENDLY\n"));
  EXPECT_EQ(Rules().GetHostileMask(0), 0x7FFFFFFFu);
  EXPECT_EQ(Rules().GetHostileMask(1), 0xFFFFFFFFu);

  std::string rows;

  // 40 rows of one cell: rows 32 and later never act (there is no side 32).
  ResetCombatRules();
  for (int r = 0; r < 40; ++r) rows += "r" + std::to_string(r) + ",FRIENDLY\n";
  ASSERT_TRUE(LoadSides(rows));
  for (int r = 0; r < 32; ++r) EXPECT_EQ(R(r, 0), 0) << r;

  // A line of more than 1023 characters is cut: side 0's row ends in the
  // cell "FR", and the rest, "IENDLY,HOSTILE", is the row of side 1.
  ResetCombatRules();
  const std::string long_name(1020, 'x');
  ASSERT_TRUE(LoadSides(long_name + ",FRIENDLY,HOSTILE\n"));
  EXPECT_EQ(R(0, 0), 3);
  EXPECT_EQ(R(1, 0), 1);
  EXPECT_EQ(R(0, 1), 1);
}

TEST_F(SideRelationsTest, AMissingOrEmptyFileAnswersFalseAndTheLevelKeepsTheConstructionState) {
  ASSERT_TRUE(LoadSides("r0,FRIENDLY,FRIENDLY\nr1,FRIENDLY,FRIENDLY,,SLOWDEATH\n"));
  EXPECT_EQ(Rules().GetHostileMask(0), 0xFFFFFFFCu);
  // The next level has no file: it starts from the construction state, not
  // from the relations of the level before.
  EXPECT_FALSE(Rules().LoadSides());
  EXPECT_EQ(Rules().GetHostileMask(0), 0xFFFFFFFFu);
  EXPECT_FALSE(Rules().HasSlowDeath(1));
  {
    MountedFiles empty("Sides.csv", "");
    EXPECT_FALSE(Rules().LoadSides());
  }
  {
    MountedFiles header_without_line_feed("Sides.csv", "Side,A");
    EXPECT_FALSE(Rules().LoadSides());
  }
  // A level's file changes only what it names, from the defaults.
  ASSERT_TRUE(LoadSides("r0,,HOSTILE\n"));
  EXPECT_EQ(R(0, 0), 3);
}

TEST_F(SideRelationsTest, TheLethalHitZoneFollowsItsTableAndTakesOneDrawOfTheRulesGenerator) {
  EXPECT_EQ(LethalHitZoneFor(4, 0.65f), 3);
  EXPECT_EQ(LethalHitZoneFor(2, 0.65f), 0);
  EXPECT_EQ(LethalHitZoneFor(2, 0.1f), 3);
  EXPECT_EQ(LethalHitZoneFor(4, 0.1f), 0);
  const float bounds[] = {0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f};
  const int32_t level4[] = {1, 4, 2, 3, 5, 6, 8};
  const int32_t other[] = {1, 4, 2, 0, 5, 6, 8};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(LethalHitZoneFor(4, bounds[i]), level4[i]) << bounds[i];
    EXPECT_EQ(LethalHitZoneFor(2, bounds[i]), other[i]) << bounds[i];
  }
  EXPECT_EQ(LethalHitZoneFor(2, 0.99999f), 8);

  CRandom& generator = CGameRandom::Get().Generator(CGameRandom::kAI);
  const uint32_t kept = generator.GetState();
  const CRandom other_generator = CGameRandom::Get().Generator(CGameRandom::kScripts);
  generator.SetState(0);
  // State 0 draws 1013904223 / 2^32 = 0.2360680: zone 1 at any level.
  EXPECT_EQ(Rules().PickLethalHitZone(4), 1);
  EXPECT_EQ(generator.GetState(), 1013904223u);
  EXPECT_EQ(CGameRandom::Get().Generator(CGameRandom::kScripts).GetState(), other_generator.GetState());
  generator.SetState(kept);
}

TEST_F(SideRelationsTest, ALethalHitWoundsASoldierOfASlowDeathSideAndKillsEveryoneElse) {
  ASSERT_TRUE(LoadSides("r0,SLOWDEATH\n"));
  CGameObject unit;
  CAISoldier soldier;
  soldier.SetUnit(&unit);
  soldier.side = 0;
  unit.unit_kind = kUnitSoldier;
  EXPECT_EQ(Rules().GetLethalWoundLevel(&soldier), 2);
  unit.unit_kind = kUnitCivilian;
  EXPECT_EQ(Rules().GetLethalWoundLevel(&soldier), 4);
  unit.unit_kind = kUnitSoldier;
  soldier.side = 1;
  EXPECT_EQ(Rules().GetLethalWoundLevel(&soldier), 4);
  soldier.side = 40;
  EXPECT_EQ(Rules().GetLethalWoundLevel(&soldier), 4);
  EXPECT_EQ(Rules().GetLethalWoundLevel(nullptr), 4);
  soldier.SetUnit(nullptr);
}

TEST_F(SideRelationsTest, TheHealthFractionOfASegmentsOwnerIsTakenInSinglePrecision) {
  CGameObject owner;
  CCoverSegment segment(Vector3{0, 0, 0}, Vector3{1, 0, 0}, CSerializable::GetId(&owner));
  ASSERT_NE(segment.owner, 0u);
  struct Case {
    int16_t hit_points;
    uint16_t maximum;
    float expected;
  };
  const Case cases[] = {
      {100, 100, 99.0f * 0.01f},  // 0.98999995, not 0.99
      {50, 100, 49.0f * 0.01f},
      {1, 1, 1.0f},
      {-1, 100, 99.0f * 0.01f},
      {0, 100, 0.0f},
      {0, 0, 1.0f},  // a maximum of 0 counts as whole
  };
  for (const Case& c : cases) {
    owner.hit_points = c.hit_points;
    owner.max_hit_points = c.maximum;
    EXPECT_EQ(GetHealthFraction(&segment), c.expected) << c.hit_points << "/" << c.maximum;
  }
  EXPECT_EQ(99.0f * 0.01f, 0.98999995f);
  owner.hit_points = 0;
  owner.max_hit_points = 100;
  EXPECT_TRUE(segment.IsOwnerDestroyed());
  owner.hit_points = 5;
  EXPECT_FALSE(segment.IsOwnerDestroyed());

  CCoverSegment without_owner(Vector3{0, 0, 0}, Vector3{1, 0, 0}, 0);
  EXPECT_EQ(GetHealthFraction(&without_owner), 1.0f);
  EXPECT_FALSE(without_owner.IsOwnerDestroyed());
}

TEST(HorizontalDirectionTest, IsTheUnitDirectionInTheGroundPlane) {
  Vector4 out;
  const Vector4 a{1, 0, 1, 1}, above{1, 5, 1, 1}, b{4, 2, 5, 1};
  HorizontalDirection(&a, &above, &out);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.y, 0.0f);
  EXPECT_EQ(out.z, 0.0f);
  HorizontalDirection(&a, &b, &out);
  EXPECT_FLOAT_EQ(out.x, 0.6f);
  EXPECT_EQ(out.y, 0.0f);
  EXPECT_FLOAT_EQ(out.z, 0.8f);
}

}  // namespace
