// The level's light tree: reading "level.ltr" field by field and refusing
// damaged files, the queries with their found marks and found set, and the
// frame start's use marks.
#include "world/light_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>


namespace {

// The frame tables are static to CLightTree and not part of tree_, so they are cleared on both
// sides of each test. Otherwise lights touched in one test would change the counts in the next.
class LightTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { CLightTree::ClearFrameTables(); }
  void TearDown() override {
    CLightTree::Free(&tree_);
    CLightTree::ClearFrameTables();
  }
  LightTreeHolder tree_;
};

// Builds a tree file byte by byte, low byte first and without padding. Each call returns the
// builder, so a chain reads in file order, and the damaged files below can be written as short
// variations.
struct Bytes {
  std::vector<uint8_t> out;
  Bytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& I16(int v) {
    out.push_back(static_cast<uint8_t>(v));
    // The value goes through uint16_t before the shift so that a negative count keeps its two's
    // complement bytes: -2 becomes FE FF.
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    return *this;
  }
  Bytes& F32(float v) {
    uint32_t bits;
    // Copies the float's bit pattern; a cast would convert the number instead.
    std::memcpy(&bits, &v, sizeof bits);
    return U32(bits);
  }
  // One item takes 29 bytes: the light number, one filler byte, then six floats as low and high
  // bounds on x, y and z. The y range is fixed at -10 to 10.
  Bytes& Item(uint32_t light, float x0, float x1, float z0, float z1) {
    U32(light);
    out.push_back(0xEE);  // not read
    return F32(x0).F32(x1).F32(-10).F32(10).F32(z0).F32(z1);
  }
  // A split takes 12 bytes: the axis word, the position, then the node indices of the lower and
  // upper child.
  Bytes& Split(bool on_x, float at, int below, int above) { return U32(on_x ? 1 : 0).F32(at).I16(below).I16(above); }
  Bytes& Leaf(std::initializer_list<int> items) {
    // The first word holds 4 as the leaf mark and the item count from bit 3 up. Leaf({0, 1}) gives
    // 4 | 2 << 3 = 20, followed by an unused-looking zero float and two 16-bit item indices.
    U32(4u | static_cast<uint32_t>(items.size()) << 3).F32(0);
    for (int i : items) I16(i);
    return *this;
  }
};

// Two lights: light 1 on x from -4 to 4 (in both halves of a split at x = 0),
// light 2 on x from 2 to 6.
std::vector<uint8_t> TwoLeafTree() {
  Bytes b;
  b.U32(kLightTreeMagic).I16(2).Item(1, -4, 4, -4, 4).Item(2, 2, 6, -4, 4);
  // Leaves name items by position from 0, not by light number: item 0 carries light 1. Node 0
  // splits into node 1, which lists item 0, and node 2, which lists both.
  b.I16(3).Split(true, 0.0f, 1, 2).Leaf({0}).Leaf({0, 1});
  return b.out;
}

// A sphere at x = 1 with radius 2 covers -1 to 3, so it crosses the split and reaches both leaves.
// Light 1 is met twice but its found mark keeps it to one entry.
TEST_F(LightTreeTest, ALightInTwoLeavesIsFoundOnceAndListedOncePerFrame) {
  const std::vector<uint8_t> file = TwoLeafTree();
  ASSERT_TRUE(CLightTree::Load(&tree_, file.data(), static_cast<uint32_t>(file.size())));
  EXPECT_EQ(tree_.item_count, 2);
  EXPECT_EQ(tree_.node_count, 3);
  const LightTreeItem* found[8];
  int32_t count = 0;
  EXPECT_TRUE(CLightTree::Query(tree_, 0, found, 8, &count, Vector3{1, 0, 0}, 2.0f));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(found[0]->light, 1u);
  EXPECT_EQ(found[1]->light, 2u);
  EXPECT_EQ(CLightTree::TouchedCount(), 2u);
  // The caller clears the found marks; a second query lists nothing new.
  for (int i = 0; i < count; ++i) *CLightTree::LightFlags(tree_, found[i]->light) &= ~kLightFoundInQuery;
  count = 0;
  CLightTree::Query(tree_, 0, found, 8, &count, Vector3{1, 0, 0}, 2.0f);
  EXPECT_EQ(count, 2);
  // The touched set lasts for the frame and is separate from the found marks, so clearing the
  // marks lets the lights be found again without being counted again.
  EXPECT_EQ(CLightTree::TouchedCount(), 2u);
}

// The point lies inside light 1's box, so the empty result comes from the descent and not from the
// box test: at x = 0 with no radius, neither side of the split is entered.
TEST_F(LightTreeTest, APointOnTheSplitWithRadiusZeroVisitsNeitherChild) {
  const std::vector<uint8_t> file = TwoLeafTree();
  ASSERT_TRUE(CLightTree::Load(&tree_, file.data(), static_cast<uint32_t>(file.size())));
  const LightTreeItem* found[8];
  int32_t count = 0;
  EXPECT_FALSE(CLightTree::Query(tree_, 0, found, 8, &count, Vector3{0, 0, 0}, 0.0f));
  EXPECT_EQ(count, 0);
}

TEST_F(LightTreeTest, TheCapacityStopsALeaf) {
  const std::vector<uint8_t> file = TwoLeafTree();
  ASSERT_TRUE(CLightTree::Load(&tree_, file.data(), static_cast<uint32_t>(file.size())));
  const LightTreeItem* found[1];
  int32_t count = 0;
  // The range 2.5 to 3.5 reaches only the upper leaf, where both lights match. The array has one
  // slot, so going on past the capacity would write beyond it.
  CLightTree::Query(tree_, 0, found, 1, &count, Vector3{3, 0, 0}, 0.5f);
  EXPECT_EQ(count, 1);
}

// The query around x = -2 touches light 1 alone, and its found mark is deliberately left set to
// see what the frame start does with it.
TEST_F(LightTreeTest, TheFrameStartMarksLastFramesLightsAndKeepsBit31) {
  const std::vector<uint8_t> file = TwoLeafTree();
  ASSERT_TRUE(CLightTree::Load(&tree_, file.data(), static_cast<uint32_t>(file.size())));
  const LightTreeItem* found[8];
  int32_t count = 0;
  CLightTree::Query(tree_, 0, found, 8, &count, Vector3{-2, 0, 0}, 0.5f);
  ASSERT_EQ(count, 1);
  // A reference into the tree's flags, so the check after BeginFrame reads the updated word.
  uint32_t& flags = *CLightTree::LightFlags(tree_, 1);
  flags |= 0x7FFE0000u | 0x1u;  // other use marks and a low bit
  CLightTree::BeginFrame(&tree_);
  // Bits 17 to 30 were all set and are replaced by the single mark, while the found mark and bit 0
  // survive. Light 2 was not touched and stays at 0.
  EXPECT_EQ(flags, kLightFoundInQuery | kLightUseMarkOne | 0x1u);
  EXPECT_EQ(*CLightTree::LightFlags(tree_, 2), 0u);
  EXPECT_EQ(CLightTree::TouchedCount(), 0u);
}

TEST_F(LightTreeTest, FoundSetSlotsAndProbing) {
  const struct {
    uint32_t key, slot;
  } slots[] = {{1, 2}, {2, 4}, {7333, 165}, {0x80000000u, 97}, {0xFFFFFFFFu, 163}};
  // Fixed expected slots pin the hash, including two keys with the top bit set, where a change to
  // signed arithmetic could alter the result.
  for (const auto& s : slots) EXPECT_EQ(CLightTree::FoundSlot(s.key), s.slot) << s.key;
  EXPECT_TRUE(CLightTree::InsertFound(1));
  EXPECT_FALSE(CLightTree::InsertFound(1));
  // Key 513 starts at the same slot as key 1 and probes on.
  EXPECT_EQ(CLightTree::FoundSlot(513), CLightTree::FoundSlot(1) + 0);
  EXPECT_TRUE(CLightTree::InsertFound(513));
  // Finding 513 again means probing past key 1 in the same way; stopping at the first occupied
  // slot would report it as new.
  EXPECT_FALSE(CLightTree::InsertFound(513));
}

// Each file breaks one rule of the format. The loader must refuse it, give a reason and leave no
// nodes or items, so that a later query finds nothing instead of following bad indices.
TEST_F(LightTreeTest, DamagedFilesAreRefusedAndLeaveTheTreeEmpty) {
  const std::vector<uint8_t> good = TwoLeafTree();
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  std::vector<Case> cases;
  cases.push_back({"another magic", Bytes().U32(0x3154474C).I16(0).I16(0).out});
  cases.push_back({"negative items", Bytes().U32(kLightTreeMagic).I16(-1).I16(0).out});
  cases.push_back({"items past the end", Bytes().U32(kLightTreeMagic).I16(3).Item(1, 0, 1, 0, 1).out});
  cases.push_back({"negative nodes", Bytes().U32(kLightTreeMagic).I16(0).I16(-2).out});
  // With one item the only valid index is 0, so a leaf naming 1 points just past the end.
  cases.push_back({"item index past N", Bytes().U32(kLightTreeMagic).I16(1).Item(1, 0, 1, 0, 1).I16(1).Leaf({1}).out});
  cases.push_back({"child past M", Bytes().U32(kLightTreeMagic).I16(0).I16(2).Split(true, 0, 1, 2).Leaf({}).out});
  // Here the split is node 1 and names nodes 0 and 1. Requiring each child's index to be greater
  // than its parent's rules out cycles, so a descent always ends.
  cases.push_back({"child not above its parent",
                   Bytes().U32(kLightTreeMagic).I16(0).I16(2).Leaf({}).Split(false, 0, 0, 1).out});
  cases.push_back({"self-loop", Bytes().U32(kLightTreeMagic).I16(0).I16(1).Split(false, 0, 0, 0).out});
  cases.push_back({"trailing bytes", Bytes().U32(kLightTreeMagic).I16(0).I16(0).U32(7).out});
  // The valid file is 100 bytes long, and this drops the last one, half of the final leaf index.
  std::vector<uint8_t> cut(good.begin(), good.end() - 1);
  cases.push_back({"cut short", cut});
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(CLightTree::Load(&tree_, c.file.data(), static_cast<uint32_t>(c.file.size()), &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    EXPECT_EQ(tree_.node_count, 0) << c.what;
    EXPECT_EQ(tree_.items, nullptr) << c.what;
    const LightTreeItem* found[2];
    int32_t count = 0;
    // The large radius rules out a miss by distance: the query has to cope with a tree that has no
    // root node.
    EXPECT_FALSE(CLightTree::Query(tree_, 0, found, 2, &count, Vector3{0, 0, 0}, 100.0f)) << c.what;
  }
  EXPECT_FALSE(CLightTree::Load(&tree_, nullptr, 0));
}

TEST_F(LightTreeTest, TheDataToolsTreeFindsEachLightNearItsPlace) {
  std::vector<LightTreeSourceLight> lights;
  // Neighbours are 10 apart on x, while a light's radius of 3 and the query's radius of 1 reach
  // only 4 together, so each query should find exactly one light.
  for (int i = 0; i < 9; ++i) lights.push_back(LightTreeSourceLight{{float(i * 10), 0, float((i % 3) * 10)}, 3.0f});
  const std::vector<uint8_t> file = BuildLightTreeFile(lights);
  std::string why;
  ASSERT_TRUE(CLightTree::Load(&tree_, file.data(), static_cast<uint32_t>(file.size()), &why)) << why;
  EXPECT_EQ(tree_.item_count, 9);
  EXPECT_GT(tree_.node_count, 1);
  for (int i = 0; i < 9; ++i) {
    CLightTree::BeginFrame(&tree_);
    const LightTreeItem* found[8];
    int32_t count = 0;
    CLightTree::Query(tree_, 0, found, 8, &count,
                      Vector3{lights[i].position[0], 0, lights[i].position[2]}, 1.0f);
    ASSERT_EQ(count, 1) << i;
    // The builder numbers lights from 1 in input order, hence i + 1.
    EXPECT_EQ(found[0]->light, static_cast<uint32_t>(i + 1));
    *CLightTree::LightFlags(tree_, found[0]->light) &= ~kLightFoundInQuery;
  }
}

}  // namespace
