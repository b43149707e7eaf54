// The save-point registry: registration, the rings' fade and radius, the
// cycling, and its share of the world snapshot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/mission_source.h"
#include "core/serial/bit_stream.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "script/script_test_support.h"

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

// Save points whose areas are level boxes.
class SavePointAreasTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    manager.Begin();
    std::vector<MissionChunk> chunks;
    std::string error;
    ASSERT_TRUE(CompileMissionSource("box GPS yard centre 0 0 0 half 3 4\nbox GPS gate centre 40 0 0 half 3 4\n",
                                     "boxes", &chunks, &error))
        << error;
    for (const MissionChunk& chunk : chunks) {
      if (chunk.tag != kMissionBoxTag) continue;
      ASSERT_TRUE(CScriptManager::Get().LoadLevelBox(chunk.payload.data(), uint32_t(chunk.payload.size())));
    }
  }
  void TearDown() override {
    manager.End();
    ScriptCoreTest::TearDown();
  }
  // The save point's trigger evaluated with the value.
  static void SetTrigger(uint32_t key, bool value) {
    CTrigger trigger = CScriptManager::Get().GetTrigger(key);
    ASSERT_NE(trigger.Get(), nullptr);
    trigger.Get()->SetActive(true);
    trigger.Get()->SetValue(value);
    trigger.Get()->SetEvaluated(true);
  }
  CSavePointManager& manager = CSavePointManager::Get();
};

TEST_F(SavePointAreasTest, TheCursorFindsAPointInItsAreaOrWithinItsShrinkingRing) {
  const uint32_t yard = CrcString(0, "yard");
  const uint32_t gate = CrcString(0, "gate");
  const uint32_t nowhere = CrcString(0, "no_area");
  ASSERT_TRUE(manager.RegisterSavePoint(nowhere, true, 0));
  ASSERT_TRUE(manager.RegisterSavePoint(yard, true, 0));
  ASSERT_TRUE(manager.RegisterSavePoint(gate, true, 0));
  CSavePointManager::SetActive(*manager.FindSavePoint(yard), true);
  SetTrigger(yard, true);
  // Half sizes (3, 0, 4): the area's radius 3.535; at fade 1.5 the ring
  // reaches 9.2675 from the centre.
  struct Case {
    Vector3 at;
    bool with_ring;
    float fade;
    bool active;
    uint32_t found;
  };
  const Case cases[] = {
      {{1.0f, 5.0f, 1.0f}, false, 0.0f, true, yard},  // inside the box, whatever the height
      {{41.0f, 0.0f, -1.0f}, false, 0.0f, true, gate},
      {{8.0f, 0.0f, 0.0f}, false, 1.5f, true, 0},  // outside, no ring asked
      {{8.0f, 0.0f, 0.0f}, true, 1.5f, true, yard},
      {{0.0f, 0.0f, 9.2f}, true, 1.5f, true, yard},
      {{10.0f, 0.0f, 0.0f}, true, 1.5f, true, 0},  // past the ring
      {{8.0f, 0.0f, 0.0f}, true, 1.0f, true, 0},   // fading in: no ring to find
      {{8.0f, 0.0f, 0.0f}, true, 1.5f, false, 0},  // switched off
      {{100.0f, 0.0f, 0.0f}, true, 2.0f, true, 0},
  };
  for (const Case& c : cases) {
    CSavePointManager::SavePoint& point = *manager.FindSavePoint(yard);
    point.fade = c.fade;
    point.active = c.active ? 1 : 0;
    const CSavePointManager::SavePoint* found = manager.FindAt(c.at, c.with_ring);
    EXPECT_EQ(found != nullptr ? found->key : 0u, c.found) << c.at.x << " " << c.at.z << " " << c.fade;
  }
}

}  // namespace
