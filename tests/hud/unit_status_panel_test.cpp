// The unit status panel's list and placement: 28 entries at most, a removal
// moves the last entry into the gap, and team and vehicle callouts off the
// left or right edge stack from y 84 in steps of 20, raised by 10.
#include <gtest/gtest.h>

#include "hud/unit_status_panel.h"

namespace {

class UnitStatusPanelTest : public ::testing::Test {
 protected:
  void SetUp() override { CUnitStatusPanel::Get().Reset(); }
  void TearDown() override { CUnitStatusPanel::Get().Reset(); }
};

TEST_F(UnitStatusPanelTest, TheTwentyNinthEntryIsRefusedAndARemovalSwapsWithTheLast) {
  CUnitStatusPanel& panel = CUnitStatusPanel::Get();
  for (uint32_t i = 0; i < 28; ++i) {
    CUnitStatusPanel::Entry* entry = panel.AllocEntry();
    ASSERT_NE(entry, nullptr) << i;
    entry->unit = 100 + i;
    entry->kind = static_cast<int32_t>(i % 3);
  }
  EXPECT_EQ(panel.AllocEntry(), nullptr);
  EXPECT_EQ(panel.count, 28);
  panel.Reset();
  for (uint32_t i = 0; i < 10; ++i) {
    CUnitStatusPanel::Entry* entry = panel.AllocEntry();
    entry->unit = 100 + i;
    entry->callout.label_key = 7000 + i;
    entry->callout.x = static_cast<int32_t>(i);
  }
  panel.RemoveAt(3);
  ASSERT_EQ(panel.count, 9);
  EXPECT_EQ(panel.entries[3].unit, 109u);
  EXPECT_EQ(panel.entries[3].callout.label_key, 7009u);
  EXPECT_EQ(panel.entries[3].callout.x, 9);
  // The freed slot is cleared for the next entry.
  EXPECT_EQ(panel.entries[9].unit, 0u);
  panel.RemoveAt(8);
  EXPECT_EQ(panel.count, 8);
  EXPECT_EQ(panel.entries[7].unit, 107u);
  panel.RemoveAt(8);
  panel.RemoveAt(-1);
  EXPECT_EQ(panel.count, 8);
}

TEST_F(UnitStatusPanelTest, CalloutsOffTheSidesStackAndOthersTakeTheirPoint) {
  struct Case {
    const char* what;
    int32_t kind;
    int32_t side;
    float point[2];
    int32_t x, y, direction;
    bool seen;
  };
  const Case cases[] = {
      {"team left, first", CUnitStatusPanel::kTeam, 3, {64.0f, 300.0f}, 64, 84 - 10, 3, false},
      {"team left, second", CUnitStatusPanel::kTeam, 3, {64.0f, 120.0f}, 64, 104 - 10, 3, false},
      {"vehicle right, first", CUnitStatusPanel::kVehicle, 1, {576.0f, 200.0f}, 576, 84 - 10, 1, false},
      {"soldier left, never stacks", CUnitStatusPanel::kSoldier, 3, {64.0f, 74.0f}, 64, 64, 3, false},
      {"on screen, rounded", CUnitStatusPanel::kTeam, 4, {319.6f, 239.5f}, 320, 230, 2, true},
      {"top edge", CUnitStatusPanel::kTeam, 0, {100.2f, 48.0f}, 100, 38, 0, false},
      {"bottom edge", CUnitStatusPanel::kTeam, 2, {100.0f, 432.0f}, 100, 422, 2, false},
  };
  int32_t left = 0, right = 0;
  for (const Case& c : cases) {
    CUnitStatusPanel::Entry entry;
    entry.kind = c.kind;
    PlaceCallout(entry, c.side, c.point, &left, &right);
    EXPECT_EQ(entry.callout.x, c.x) << c.what;
    EXPECT_EQ(entry.callout.y, c.y) << c.what;
    EXPECT_EQ(entry.callout.direction, c.direction) << c.what;
    EXPECT_EQ((entry.state & CUnitStatusPanel::kSeen) != 0, c.seen) << c.what;
  }
  EXPECT_EQ(left, 2);
  EXPECT_EQ(right, 1);
}

}  // namespace
