// The save-point registry: registration, the rings' fade and radius, the
// cycling, and its share of the world snapshot.
#include <gtest/gtest.h>

#include <vector>

#include "core/serial/bit_stream.h"
#include "core/serial/bit_buffer.h"
#include "script/npc/group_manager.h"

namespace {

class SavePointsTest : public ::testing::Test {
 protected:
  void SetUp() override { CSavePointManager::Get().Begin(); }
  void TearDown() override { CSavePointManager::Get().End(); }
  CSavePointManager& manager = CSavePointManager::Get();
};

TEST_F(SavePointsTest, AKnownIdIsRefusedAndANewOneSwitchesTheOthersOff) {
  EXPECT_TRUE(manager.RegisterSavePoint(1, true, 11));
  EXPECT_FALSE(manager.RegisterSavePoint(1, false, 99));
  EXPECT_EQ(manager.FindSavePoint(1)->name, 11u);
  EXPECT_EQ(manager.FindSavePoint(1)->active, 1);
  EXPECT_TRUE(manager.RegisterSavePoint(2, true, 22));
  EXPECT_EQ(manager.FindSavePoint(1)->active, 0);
  EXPECT_EQ(manager.FindSavePoint(2)->active, 1);
  EXPECT_EQ(manager.FindSavePoint(2)->index, -1);
  // Switched on again, its ring fades in from nothing.
  CSavePointManager::SavePoint& first = *manager.FindSavePoint(1);
  first.fade = 0.7f;
  CSavePointManager::SetActive(first, true);
  EXPECT_EQ(first.fade, 0.0f);
  // Begin empties what a level left behind.
  manager.Begin();
  EXPECT_TRUE(manager.SavePoints().empty());
  EXPECT_EQ(manager.current_index, 0);
}

TEST_F(SavePointsTest, TheRingFadesInAndShrinksFromFifteenToTheArea) {
  struct Case {
    float fade;
    float pulse;
    float base;
    float radius;
    float width;
    uint32_t alpha;
  };
  // Half extents (3, 4, 0): r = 5 x 0.707.
  const Case cases[] = {
      {0.5f, 1.0f, 9.2675f, 9.291745f, 0.17385426f, 21},
      {1.5f, 1.0f, 9.2675f, 9.291745f, 0.34770852f, 42},
      {1.0f, 1.0f, 3.535f, 3.559245f, 0.34770852f, 42},
      {2.0f, 0.0f, 15.0f, 15.14f, 0.0f, 0},
      {0.0f, 0.5f, 15.0f, 15.040871f, 0.0f, 0},
  };
  for (const Case& c : cases) {
    const CSavePointManager::Ring ring = CSavePointManager::RingOf(Vector3{3.0f, 4.0f, 0.0f}, c.fade, c.pulse);
    EXPECT_NEAR(ring.base_radius, c.base, 1e-4f) << c.fade << " " << c.pulse;
    EXPECT_NEAR(ring.radius, c.radius, 1e-4f) << c.fade << " " << c.pulse;
    EXPECT_NEAR(ring.width, c.width, 1e-5f) << c.fade << " " << c.pulse;
    EXPECT_EQ(ring.alpha, c.alpha) << c.fade << " " << c.pulse;
  }
}

TEST_F(SavePointsTest, CyclingSkipsPositionsThatHoldNoPoint) {
  manager.RegisterSavePoint(1, true, 0);
  manager.RegisterSavePoint(2, true, 0);
  CSavePointManager::SavePoint* point = manager.Next();
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->key, 2u);
  EXPECT_EQ(point->index, 1);
  EXPECT_EQ(manager.Next(), nullptr);  // past the end: nothing marked
  EXPECT_EQ(manager.current_index, 2);
  EXPECT_NE(manager.Previous(), nullptr);
  EXPECT_EQ(manager.FindSavePoint(2)->index, -1);
  // No point selected: SetIndex only clears the marks at or above.
  manager.FindSavePoint(1)->index = 3;
  manager.SetIndex(2);
  EXPECT_EQ(manager.FindSavePoint(1)->index, -1);
  EXPECT_EQ(manager.current_index, 2);
  manager.current_index = -5;
  EXPECT_EQ(manager.Previous(), nullptr);
}

TEST_F(SavePointsTest, TheCurrentNPCStateIsTheCurrentSavePointAndHoldsWhileASaveIsUnderWay) {
  CNPCStateManager& states = CNPCStateManager::Get();
  // No point: no state.
  EXPECT_EQ(states.CurrentState(), nullptr);
  manager.RegisterSavePoint(1, true, 0);
  manager.RegisterSavePoint(2, true, 0);
  // Neither trigger is true, nothing is selected and no point carries the
  // cycling index: still none.
  EXPECT_EQ(states.CurrentState(), nullptr);
  // The point the cycling marks is the current state.
  CSavePointManager::SavePoint* marked = manager.Next();
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(states.CurrentState(), marked);
  // The selected point (where the last save started) comes before it.
  manager.selected = 1;
  EXPECT_EQ(states.CurrentState(), manager.FindSavePoint(1));
  // It holds only while its save behaviour prompts or requests a save.
  struct Case {
    int32_t state;
    bool holds;
  } cases[] = {{0, false}, {1, true}, {3, true}};
  for (const Case& c : cases) {
    manager.FindSavePoint(1)->state = c.state;
    ASSERT_NE(states.CurrentState(), nullptr);
    EXPECT_EQ(states.CurrentState()->Holds(), c.holds) << c.state;
  }
  // The level's end empties the list: no state is current.
  manager.End();
  EXPECT_EQ(states.CurrentState(), nullptr);
}

TEST_F(SavePointsTest, TheSnapshotHoldsAtMost255RecordsWithAMatchingCountAndRefusesAShortOne) {
  for (uint32_t key = 1; key <= 300; ++key) manager.RegisterSavePoint(key, key == 300, key + 1000);
  manager.FindSavePoint(7)->index = 4;
  manager.current_index = 1000;
  CBitBuffer stream(8192);
  ASSERT_TRUE(manager.Serialize(stream, 4));
  const uint32_t bits = stream.GetPosition();
  EXPECT_EQ(bits, 16u + 255u * (1 + 32 + 32 + 16));
  std::vector<uint8_t> bytes(stream.Data(), stream.Data() + (bits + 7) / 8);
  CBitBuffer in(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(manager.Serialize(in, 5));
  ASSERT_EQ(manager.SavePoints().size(), 255u);
  EXPECT_EQ(manager.current_index, 255);
  EXPECT_EQ(manager.FindSavePoint(7)->index, 4);
  EXPECT_EQ(manager.FindSavePoint(7)->name, 1007u);
  EXPECT_EQ(manager.FindSavePoint(7)->fade, 0.0f);
  // Cut short: refused, and nothing half read stays.
  CBitBuffer cut(bytes.data(), 7, false);
  EXPECT_FALSE(manager.Serialize(cut, 5));
  EXPECT_TRUE(manager.SavePoints().empty());
}

}  // namespace
