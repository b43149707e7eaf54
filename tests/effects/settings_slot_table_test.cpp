/*
 * Tests the table of settings slots through its singleton: adding keys, finding them, selecting a
 * current slot, applying the slots and clearing them. The fixture clears the table before and
 * after each test because its contents would otherwise carry over. Object lifetimes are followed
 * with a small counted class whose destructor raises g_destroyed.
 */
#include "effects/settings_slot_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug/call_trace.h"
#include "effects/effects_services.h"
#include "render/scene_node.h"
#include "world/render_services.h"

namespace {

int g_destroyed = 0;

class TestSettings : public VornUnknown {
 public:
  ~TestSettings() override { ++g_destroyed; }
};

class SettingsSlotTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_destroyed = 0;
    table_.Clear();
    table_.Select(0);
  }
  void TearDown() override {
    table_.Clear();
    SetCallTraceEnabled(false);
    ClearCallTrace();
  }

  CSettingsSlotTable& table_ = CSettingsSlotTable::Get();
};

TEST_F(SettingsSlotTableTest, The33rdKeyIsRefusedAndChangesNothing) {
  // Keys 100 to 131 fill slots 0 to 31, which is why key 131 is looked for in slot 31 below.
  for (uint32_t i = 0; i < 32; ++i) ASSERT_EQ(table_.Add(100 + i), 100 + i);
  EXPECT_TRUE(table_.IsFull());
  EXPECT_EQ(table_.Add(7), CSettingsSlotTable::kSlotCount);
  // A refused AddSlot answers null, so a caller must check the pointer before it writes settings
  // through it.
  EXPECT_EQ(table_.AddSlot(7), nullptr);
  EXPECT_EQ(table_.Count(), 32u);
  EXPECT_EQ(table_.Find(7), nullptr);
  EXPECT_EQ(table_.Find(131), &table_.Slot(31));
}

TEST_F(SettingsSlotTableTest, FindAnswersWithTheFirstUsedSlotOfTheKey) {
  table_.Add(5);
  table_.Add(6);
  // A repeated key is not merged with its first slot; the search stops at the earlier one.
  table_.Add(5);
  EXPECT_EQ(table_.Find(5), &table_.Slot(0));
  EXPECT_EQ(table_.Find(6), &table_.Slot(1));
  table_.Clear();
  EXPECT_EQ(table_.Find(5), nullptr);  // a cleared slot is no longer used
}

TEST_F(SettingsSlotTableTest, SelectingOutOfRangeKeepsTheCurrentSlot) {
  table_.Select(3);
  EXPECT_EQ(&table_.Current(), &table_.Slot(3));
  // 32 is the first index past the end, and 0xFFFFFFFF is what -1 becomes when unsigned. Both are
  // ignored, while 31 is still accepted.
  table_.Select(32);
  table_.Select(0xFFFFFFFFu);
  EXPECT_EQ(table_.CurrentIndex(), 3u);
  table_.Select(31);
  EXPECT_EQ(table_.CurrentIndex(), 31u);
}

TEST_F(SettingsSlotTableTest, ApplyAllHandsEveryUsedSlotToTheEffects) {
  table_.Add(9);
  table_.Add(4);
  table_.Add(9);
  // The trace is emptied before it is switched on, so the three entries come from ApplyAll, one
  // for each slot, the repeated key 9 included.
  ClearCallTrace();
  SetCallTraceEnabled(true);
  table_.ApplyAll();
  EXPECT_EQ(CallTrace(), (std::vector<std::string>(3, "ApplySettingsSlot")));
}

TEST_F(SettingsSlotTableTest, ClearDropsOneReferencePerSlotAndEmptiesTheVolumetricSettings) {
  auto* shared = new TestSettings();  // one reference per slot
  shared->AddRef();
  auto* single = new TestSettings();
  table_.AddSlot(1)->settings = shared;
  table_.AddSlot(2)->settings = shared;
  table_.AddSlot(3)->settings = single;
  table_.AddSlot(4);  // a slot without settings
  CVoxelEffect::Get().RegisterMaterial(nullptr);
  // Nonzero values go in first, so that the zeros checked later must come from Clear.
  CVoxelEffect::Get().vector[2] = 1.5f;
  EffectsSettingsWord = 7;

  table_.Clear();
  // Three filled slots hold two objects: shared goes with its second release and single with its
  // first.
  EXPECT_EQ(g_destroyed, 2);
  EXPECT_EQ(table_.Count(), 0u);
  EXPECT_EQ(table_.Slot(0).settings, nullptr);
  EXPECT_EQ(CVoxelEffect::Get().Count(), 0);
  EXPECT_EQ(CVoxelEffect::Get().vector[2], 0.0f);
  EXPECT_EQ(EffectsSettingsWord, 0u);

  table_.Clear();  // a second teardown finds nothing to release
  EXPECT_EQ(g_destroyed, 2);
}

TEST_F(SettingsSlotTableTest, AnObjectStillReferencedElsewhereSurvivesTheClear) {
  auto* kept = new TestSettings();
  kept->AddRef();  // the slot's reference and the effects' own
  table_.AddSlot(1)->settings = kept;
  table_.Clear();
  EXPECT_EQ(g_destroyed, 0);
  // Two references less the slot's one leave 1, so the object lives until the test releases it.
  EXPECT_EQ(kept->RefCount(), 1);
  kept->Release();
  EXPECT_EQ(g_destroyed, 1);
}

}  // namespace
