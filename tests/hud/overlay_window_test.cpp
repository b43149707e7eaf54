// The overlay window kit without a renderer (a 640 x 480 screen, no font):
// positions, fractions and the aspect rule, the grid's sizes and its counts
// that never outgrow its cells, and the list's order, selection, pages and
// key codes.
#include <gtest/gtest.h>

#include <string>

#include "hud/overlay_window.h"

namespace {

TEST(OverlayWindowTest, ACornerWindowReportsItsCentreAndFractionsBecomeReferenceUnits) {
  COverlayPlainWindow window;
  window.x = 100.0f;
  window.y = 50.0f;
  window.width = 40.0f;
  window.height = 20.0f;
  window.SetCornerFlag(true);
  EXPECT_EQ(window.GetPosition().x, 120.0f);
  EXPECT_EQ(window.GetPosition().y, 60.0f);
  window.SetCornerFlag(false);
  EXPECT_EQ(window.GetPosition().x, 100.0f);

  struct Case {
    float f, width, height;
  };
  // A negative fraction counts from the far edge outwards (640 - f x 640).
  const Case cases[] = {{0.5f, 320.0f, 240.0f}, {-0.1f, 704.0f, 528.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 640.0f, 480.0f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(FractionToWidth(c.f), c.width) << c.f;
    EXPECT_FLOAT_EQ(FractionToHeight(c.f), c.height) << c.f;
  }
  // On the reference screen the aspect rule changes nothing.
  EXPECT_EQ(AspectCorrectX(640.0f), 640.0f);
  EXPECT_EQ(AspectCorrectY(480.0f), 480.0f);
  // A wider screen narrows x values, a narrower one stretches y values; the
  // other axis stays as given.
  struct AspectCase {
    const char* screen;
    float aspect, x_of_640, y_of_480;
  };
  const AspectCase aspects[] = {
      {"4:3", 640.0f / 480.0f, 640.0f, 480.0f},
      {"16:9", 1280.0f / 720.0f, 480.0f, 480.0f},
      {"16:10", 1280.0f / 800.0f, 533.3333f, 480.0f},
      {"5:4", 1280.0f / 1024.0f, 640.0f, 512.0f},
      {"1:1", 1.0f, 640.0f, 640.0f},
  };
  for (const AspectCase& c : aspects) {
    EXPECT_NEAR(AspectCorrectX(640.0f, c.aspect), c.x_of_640, 1e-3f) << c.screen;
    EXPECT_NEAR(AspectCorrectY(480.0f, c.aspect), c.y_of_480, 1e-3f) << c.screen;
  }
}

TEST(OverlayWindowTest, AGridMeasuresItsCellsAndEmptiesOnANonPositiveSize) {
  COverlayGridWindow grid;
  EXPECT_EQ(grid.columns, 0);
  EXPECT_EQ(grid.GetCell(0, 0), nullptr);
  grid.width = 4.0f;
  grid.height = 6.0f;
  grid.SetSize(2, 2);
  auto child = std::make_unique<COverlayPlainWindow>();
  child->width = 50.0f;
  child->height = 30.0f;
  grid.GetCell(0, 0)->child = std::move(child);
  grid.Layout();
  // 50 and the other column's 10.0; 30 and the other row's 10.0.
  EXPECT_EQ(grid.GetWidth(), 4.0f + 60.0f);
  EXPECT_EQ(grid.GetHeight(), 6.0f + 40.0f);
  EXPECT_EQ(grid.GetCell(2, 0), nullptr);
  EXPECT_EQ(grid.GetCell(0, -1), nullptr);
  // A request with a count of 0 empties the grid instead of walking five
  // columns over the two it has.
  grid.SetSize(5, 0);
  EXPECT_EQ(grid.columns, 0);
  EXPECT_EQ(grid.rows, 0);
  EXPECT_EQ(grid.GetCell(0, 0), nullptr);
  grid.Update(1.0f);
  EXPECT_EQ(grid.GetWidth(), 4.0f);
}

TEST(OverlayWindowTest, ListEntriesKeepTextOrderAndTheirColours) {
  COverlayListWindow list;
  list.AddTextEntry("b");
  list.AddTextEntry("a");
  list.AddTextEntry("b");
  list.AddTextEntry(std::string(50, 'z').c_str());
  ASSERT_EQ(list.GetCount(), 4);
  EXPECT_STREQ(list.GetEntry(0)->Text(), "a");
  EXPECT_STREQ(list.GetEntry(1)->Text(), "b");
  EXPECT_STREQ(list.GetEntry(2)->Text(), "b");
  EXPECT_EQ(std::string(list.GetEntry(3)->Text()).size(), 40u);
  // Equal texts keep their order of insertion.
  const COverlayListEntry* first_b = list.GetEntry(1);
  list.AddDebugOnlyTextEntry();
  EXPECT_STREQ(list.GetEntry(0)->Text(), "DebugOnly");
  EXPECT_EQ(list.GetEntry(2), first_b);

  struct ColourCase {
    uint32_t state, mode, first, second;
  };
  const ColourCase colours[] = {
      {1, 2, 0xFF32D296u, 0xFF6EFFD2u}, {1, 0, 0xFF149664u, 0xFF50D2A0u}, {2, 2, 0xFFD29632u, 0xFFFFD26Eu},
      {3, 0, 0xFF641496u, 0xFFA050D2u}, {7, 2, 0xFFC8C8C8u, 0xFFFFFFFFu},
  };
  for (const ColourCase& c : colours) {
    const uint32_t first = CDebugOnlyListEntry::ColourFor(c.state, c.mode, 0xFFC8C8C8u);
    EXPECT_EQ(first, c.first) << c.state;
    EXPECT_EQ(CDebugOnlyListEntry::Lighten(first), c.second) << c.state;
  }
}

TEST(OverlayWindowTest, SelectionPagesAndKeysStayWithinTheList) {
  EXPECT_EQ(COverlayListWindow::VisibleRowsFor(100.0f, 16.0f), 5);
  EXPECT_EQ(COverlayListWindow::VisibleRowsFor(100.0f, 0.0f), 80);
  EXPECT_EQ(COverlayListWindow::VisibleRowsFor(10.0f, 16.0f), 0);
  COverlayListWindow list;
  // Without a font a line is 1.0: 25 high shows 5 rows.
  list.height = 25.0f;
  ASSERT_EQ(list.VisibleRows(), 5);
  EXPECT_FALSE(list.Select(3));
  EXPECT_EQ(list.GetSelected(), nullptr);
  for (char c = 'a'; c < 'a' + 12; ++c) list.AddTextEntry(std::string(1, c).c_str());
  EXPECT_FALSE(list.Select(20));
  EXPECT_EQ(list.GetSelectedIndex(), 11);
  EXPECT_EQ(list.FirstShown(), 7);
  ASSERT_TRUE(list.Select(9));
  list.first_shown = 5;
  list.PageDown();
  EXPECT_EQ(list.GetSelectedIndex(), 11);
  EXPECT_EQ(list.first_shown, 7);
  struct Key {
    uint32_t first_word, code;
    int32_t selected;
  };
  const Key keys[] = {{0, 0x21, 6}, {0, 0x26, 5}, {0, 0x68, 4}, {0, 0x28, 5}, {0, 0x62, 6},
                      {1, 0x28, 6}, {0, 0x41, 6}, {0, 0x22, 11}, {0, 0x22, 11}};
  for (const Key& k : keys) {
    list.HandleInput(k.first_word, k.code);
    EXPECT_EQ(list.GetSelectedIndex(), k.selected) << std::hex << k.code;
  }
  CTextListEntry probe("c");
  EXPECT_TRUE(list.SelectByText(probe));
  EXPECT_EQ(list.GetSelectedIndex(), 2);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetSelectedIndex(), 0);
}

}  // namespace
