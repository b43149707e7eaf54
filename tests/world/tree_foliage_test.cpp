// Tree foliage: the sine tables, atlas cells and coordinates, the card build
// from locator nodes (sizes, cells, angles, tints and normals, and what they
// draw from the particle generator), the detail sets with their fade and the
// sway.
#include "world/tree_foliage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "world/level_object_placement.h"

namespace {

VornObject* Node(const char* name, VornObject* parent, float x, float y, float z, uint32_t word = 0) {
  auto* node = new VornObject(CrcString(0, name));
  node->Local().m[12] = x;
  node->Local().m[13] = y;
  node->Local().m[14] = z;
  node->packedWord = word;
  if (parent != nullptr) {
    node->AttachTo(parent);
    node->Release();  // the parent holds it
  }
  return node;
}

CRandom& Generator7() { return CGameRandom::Get().Generator(CGameRandom::kParticles); }

TEST(TreeFoliageTest, SineTablesHoldTheFloatTurnAndItsIntegerCopy) {
  const float* f = FoliageSineTable();
  const int32_t* i = FoliageIntSineTable();
  EXPECT_EQ(f[1024], 1.0f);
  // From the float entry: 4095 (the double sine would give 4094).
  const struct {
    int index;
    int32_t value;
  } rows[] = {{1024, 4095}, {512, 2895}, {1536, 2895}, {2048, 0}, {4096, 0}, {3072, -4095}, {5119, 4094}, {0, 0}};
  for (const auto& row : rows) EXPECT_EQ(i[row.index], row.value) << row.index;
}

TEST(TreeFoliageTest, AtlasCellsAndPackedCoordinates) {
  const struct {
    uint32_t cell;
    float a, b, s;
  } cells[] = {{0, 0.5f, 0.5f, 0.5f},        {1, 0.0f, 0.5f, 0.5f},       {2, 0.5f, 0.0f, 0.5f},
               {3, 0.25f, 0.25f, 0.25f},     {5, 0.25f, 0.0f, 0.25f},     {6, 0.125f, 0.125f, 0.125f},
               {8, 0.125f, 0.0f, 0.125f},    {9, 0.0f, 0.0f, 0.125f}};
  for (const auto& row : cells) {
    float a = -1, b = -1, s = -1;
    FoliageAtlasCell(row.cell, &a, &b, &s);
    EXPECT_EQ(a, row.a) << row.cell;
    EXPECT_EQ(b, row.b) << row.cell;
    EXPECT_EQ(s, row.s) << row.cell;
  }
  const struct {
    float c;
    uint16_t stored;
  } coords[] = {{0.0f, 0}, {0.125f, 255}, {0.25f, 511}, {0.5f, 1023}, {0.75f, 1535}, {1.0f, 2047}};
  for (const auto& row : coords) EXPECT_EQ(FoliageTexCoord(row.c), row.stored) << row.c;
}

TEST(TreeFoliageTest, SetAlphaFadesOverTheLastFiveUnits) {
  EXPECT_EQ(FoliageSetAlpha(10.0f), 255);
  EXPECT_EQ(FoliageSetAlpha(5.0f), 255);
  EXPECT_EQ(FoliageSetAlpha(2.5f), 127);  // 57.5 units from a limit of 60
  EXPECT_EQ(FoliageSetAlpha(0.0f), 0);
}

TEST(TreeFoliageTest, SwayStaysWithinASixtyFourthOfATurnAndOnlyWithItsBit) {
  const uint32_t fixed = 100u;
  EXPECT_EQ(FoliageSwayAngle(fixed, 12345), 100u);
  for (uint32_t packed : {0u | CTreeLeaf::kSwayBit, 4095u | CTreeLeaf::kSwayBit, 2000u | CTreeLeaf::kSwayBit}) {
    for (int32_t t : {0, 16, 4096, 65535, 0x7FFFFFFF}) {
      const int32_t offset = static_cast<int32_t>(FoliageSwayAngle(packed, t)) - static_cast<int32_t>(packed & 4095u);
      EXPECT_LE(std::abs(offset), 64) << packed << " " << t;
    }
  }
}

// A tree: three sets under "p_lod1..3" with locators of kinds 2, 3 and 4.
struct TreeFixture : ::testing::Test {
  void SetUp() override {
    kept_ = Generator7().GetState();
    Generator7().SetState(0x1234u);
    root = Node("tree", nullptr, 10, 0, 20);
    VornObject* lod1 = Node("p_lod1", root, 0, 0, 0);
    Node("card", lod1, 0, 3, 0, 2);     // class 0
    Node("card", lod1, 0, 5, 0, 3);     // class 1
    Node("card", lod1, 0, 1, 0, 4);     // class 2
    Node("card", lod1, 1, 3, 0, 9);     // drawn class
    VornObject* lod2 = Node("p_lod2", root, 0, 0, 0);
    Node("card", lod2, 0, 3, 0, 2);     // alone: at its set's centre
    VornObject* lod3 = Node("p_lod3", root, 0, 0, 0);
    Node("card", lod3, 0, 2, 0, 4);
    Node("card", lod3, 0, 4, 0, 4);
  }
  void TearDown() override {
    root->Release();
    Generator7().SetState(kept_);
  }
  VornObject* root = nullptr;
  uint32_t kept_ = 0;
};

TEST_F(TreeFixture, BuildTakesSizesFromLocatorKindsAndDrawsInRecordOrder) {
  auto* foliage = new CTreeFoliage;
  ASSERT_TRUE(foliage->Build(root, 0, 1.0f, true));
  EXPECT_FALSE(foliage->Build(root, 0, 1.0f, true));  // a source already
  ASSERT_EQ(foliage->cards.size(), 7u);
  EXPECT_EQ(foliage->sets[0].count, 4u);
  EXPECT_EQ(foliage->sets[1].first, 4u);
  EXPECT_EQ(foliage->sets[2].count, 2u);
  EXPECT_EQ(foliage->cards[0].half_size, 1.0f);
  EXPECT_EQ(foliage->cards[1].half_size, 0.5f);
  EXPECT_EQ(foliage->cards[2].half_size, 1.0f / 3.0f);
  // Cells within their class; swaying cards with tints 200 to 214.
  const uint32_t first_cell[3] = {0, 3, 6};
  for (int c = 0; c < 3; ++c) {
    EXPECT_GE(foliage->cards[c].Cell(), first_cell[c]);
    EXPECT_LE(foliage->cards[c].Cell(), first_cell[c] + (c == 2 ? 3u : 2u));
  }
  for (const CTreeLeaf& leaf : foliage->cards) {
    EXPECT_TRUE(leaf.Sways());
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(leaf.colour[k], 200);
      EXPECT_LE(leaf.colour[k], 214);
    }
  }
  // Draws: cell, angle and three tints a card, one more for the drawn class.
  CRandom expected(0x1234u);
  for (int i = 0; i < 7 * 5 + 1; ++i) expected.NextU32();
  EXPECT_EQ(Generator7().GetState(), expected.GetState());
  // Draw distance without a level-of-detail source: 60.
  EXPECT_EQ(foliage->draw_distance, 60.0f);
  foliage->Release();
}

TEST_F(TreeFixture, NormalsPointAwayFromTheSetCentreAtHalfLength) {
  auto* foliage = new CTreeFoliage;
  ASSERT_TRUE(foliage->Build(root, 0, 1.0f, true));
  // Set 2: two cards straight above each other.
  EXPECT_EQ(foliage->cards[5].normal.y, -0.5f);
  EXPECT_EQ(foliage->cards[5].normal.x, 0.0f);
  EXPECT_EQ(foliage->cards[6].normal.y, 0.5f);
  // Set 1: one card at its own centre.
  EXPECT_EQ(foliage->cards[4].normal.x, 0.0f);
  EXPECT_EQ(foliage->cards[4].normal.y, 0.0f);
  EXPECT_EQ(foliage->cards[4].normal.z, 0.0f);
  // Any other normal is half a unit long.
  const Vector3& n = foliage->cards[3].normal;
  EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 0.5f, 1e-6f);
  // The node sits at the centre of the cards' box; cards in its frame.
  EXPECT_FLOAT_EQ(foliage->world.m[12] + foliage->cards[0].position.x, 10.0f);
  EXPECT_FLOAT_EQ(foliage->world.m[13] + foliage->cards[0].position.y, 3.0f);
  foliage->Release();
}

TEST_F(TreeFixture, SecondKindHasQuarterCardsAtAngleZeroWithoutSway) {
  auto* foliage = new CTreeFoliage;
  ASSERT_TRUE(foliage->Build(root, 0, 0.25f, false));
  EXPECT_EQ(foliage->cards[0].half_size, 0.25f);
  for (const CTreeLeaf& leaf : foliage->cards) {
    EXPECT_EQ(leaf.Angle(), 0u);
    EXPECT_FALSE(leaf.Sways());
  }
  foliage->Release();
}

TEST_F(TreeFixture, DetailSetsEndAtTheirLimitsAndFade) {
  auto* foliage = new CTreeFoliage;
  ASSERT_TRUE(foliage->Build(root, 0, 1.0f, true));
  const Vector3 forward{0, 0, 1};
  const float z = foliage->world.m[14];
  const struct {
    float distance;
    int32_t cards;
    uint8_t alpha;
  } rows[] = {{61.0f, 0, 0}, {57.5f, 4, 127}, {45.0f, 4, 255}, {30.0f, 5, 255}, {10.0f, 7, 255}};
  for (const auto& row : rows) {
    const Vector3 eye{foliage->world.m[12], foliage->world.m[13], z - row.distance};
    EXPECT_EQ(foliage->CollectCards(eye, forward, 1.0f), row.cards) << row.distance;
    if (row.cards > 0) {
      EXPECT_EQ(foliage->cards[0].colour[3], row.alpha) << row.distance;
      // Farthest first.
      for (size_t i = 1; i < foliage->DrawOrder().size(); ++i)
        EXPECT_GE(foliage->DrawOrder()[i - 1]->depth, foliage->DrawOrder()[i]->depth);
    }
  }
  foliage->Release();
}

TEST(TreeFoliageBuildTest, FixedCellLocatorsLimitTheOthersToCellsZeroOneAndThree) {
  VornObject* root = Node("bush", nullptr, 0, 0, 0);
  VornObject* set = Node("p_leaf1", root, 0, 0, 0);
  Node("card", set, 0, 1, 0, 0x40 | 4);
  for (int i = 0; i < 40; ++i) Node("card", set, static_cast<float>(i), 1, 0, 2 + i % 3);
  auto* foliage = new CTreeFoliage;
  ASSERT_TRUE(foliage->Build(root, 0, 1.0f, true));
  EXPECT_EQ(foliage->cards[0].Angle(), 0u);
  EXPECT_FALSE(foliage->cards[0].Sways());
  EXPECT_GE(foliage->cards[0].Cell(), 6u);
  for (size_t i = 1; i < foliage->cards.size(); ++i) {
    const uint32_t cell = foliage->cards[i].Cell();
    EXPECT_TRUE(cell == 0 || cell == 1 || cell == 3) << i << " " << cell;
  }
  foliage->Release();
  root->Release();
}

TEST(TreeFoliageBuildTest, ASourceWithoutLocatorsBuildsNothing) {
  VornObject* root = Node("rock", nullptr, 0, 0, 0);
  Node("p_lod1", root, 0, 0, 0);  // no children
  auto* foliage = new CTreeFoliage;
  EXPECT_FALSE(foliage->Build(root, 0, 1.0f, true));
  EXPECT_FALSE(foliage->Build(nullptr, 0, 1.0f, true));
  EXPECT_EQ(foliage->source, nullptr);
  EXPECT_TRUE(foliage->cards.empty());
  foliage->Release();
  root->Release();
}

}  // namespace

namespace {

// The build draws only from the presentation generator: the logic
// generators, whose checksum the consoles compare, are untouched, so a game
// with trees keeps the same synchronisation values as one without.
TEST(TreeFoliageBuildTest, BuildingAndDrawingTouchNoLogicGenerator) {
  CGameRandom& random = CGameRandom::Get();
  const CGameRandom::RecordingWords kept = random.GetRecordingWords();
  for (int g = 1; g <= CGameRandom::kGeneratorCount; ++g) random.Generator(g).SetState(0x1000u * static_cast<uint32_t>(g));
  const uint32_t logic = random.GetChecksum();
  VornObject* root = Node("tree", nullptr, 0, 0, 0);
  VornObject* set = Node("p_lod1", root, 0, 0, 0);
  for (int i = 0; i < 6; ++i) Node("card", set, static_cast<float>(i), 2, 0, 9);
  auto* foliage = new CTreeFoliage;
  ASSERT_TRUE(foliage->Build(root, 0, 1.0f, true));
  foliage->CollectCards(Vector3{0, 2, -10}, Vector3{0, 0, 1}, 1.0f);
  EXPECT_EQ(random.GetChecksum(), logic);
  EXPECT_NE(random.Generator(CGameRandom::kParticles).GetState(), 0x7000u);
  foliage->Release();
  root->Release();
  random.SetRecordingWords(kept);
}

}  // namespace
