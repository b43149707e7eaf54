// Lists move the focus among their entries with the direction codes, by
// runs in grid mode, and to the entry under the pointer.
#include "ui/ui_list.h"

#include "input/input_map_table.h"
#include "ui/ui_widget_test_support.h"

namespace {

class UIListTest : public UIWidgetTest {
 protected:
  // A list of `count` plain entries, 100 by 20 each, one under the other
  // 30 apart, with the focus on `focused` (-1: none).
  CUIList* MakeList(int32_t count, int32_t focused, uint8_t grid, uint32_t run) {
    list_ = new CUIList;
    list_->grid = grid;
    list_->run_length = run;
    for (int32_t i = 0; i < count; ++i) {
      auto* entry = new CUIWidget;
      entry->SetPosition(0.0f, 30.0f * static_cast<float>(i), 0.0f);
      entry->SetWidth(100.0f);
      entry->SetHeight(20.0f);
      list_->AddChild(entry);
    }
    if (focused >= 0) CUIWidget::FocusChild(list_, focused);
    list_->Update(0, *Mat4Identity(), 0.0f, false);
    return list_;
  }
  void TearDown() override {
    delete list_;
    UIWidgetTest::TearDown();
  }
  CUIList* list_ = nullptr;
};

TEST_F(UIListTest, DirectionsMoveTheFocusWithoutWrappingAround) {
  struct Case {
    const char* what;
    int32_t count, focused;
    uint8_t grid;
    uint32_t run, code;
    int32_t selection;
  } cases[] = {
      {"grid 0, last entry, down", 4, 3, 0, 3, kMenuDown, 3},
      {"grid 0, last entry, up", 4, 3, 0, 3, kMenuUp, 2},
      {"grid 0, first entry, up", 4, 0, 0, 3, kMenuUp, 0},
      {"grid 0 ignores right", 4, 0, 0, 3, kMenuRight, 0},
      {"grid, run 3, six, 4: right", 6, 4, 1, 3, kMenuRight, 4},
      {"grid, run 3, six, 4: left", 6, 4, 1, 3, kMenuLeft, 1},
      {"grid, run 3, six, 4: down", 6, 4, 1, 3, kMenuDown, 5},
      {"grid, run 3, six, 4: up", 6, 4, 1, 3, kMenuUp, 3},
      {"grid, run 3, six, 2: down (end of the run)", 6, 2, 1, 3, kMenuDown, 2},
      {"grid, run 3, seven, 6: down (end of the list)", 7, 6, 1, 3, kMenuDown, 6},
      {"grid, run 3, seven, 3: right", 7, 3, 1, 3, kMenuRight, 6},
      {"no focus ignores down", 4, -1, 0, 3, kMenuDown, -1},
  };
  for (const Case& c : cases) {
    CUIList* list = MakeList(c.count, c.focused, c.grid, c.run);
    Press(*list, c.code);
    EXPECT_EQ(list->GetSelection(), c.selection) << c.what;
    delete list;
    list_ = nullptr;
  }
}

TEST_F(UIListTest, AnInvisibleEntryIsSkippedAndLeftUnfocused) {
  CUIList* list = MakeList(4, 0, 0, 3);
  CUIWidget* hidden = CUIWidget::GetChild(list, 1);
  hidden->SetVisibilityMode(4);  // no mode: never visible
  Press(*list, kMenuDown);
  EXPECT_EQ(list->GetSelection(), 2);
  EXPECT_FALSE(hidden->IsFocused());
  // One press moves once, however many lists ask.
  CUIList* other = new CUIList;
  Press(*list, kMenuUp);
  other->Tick(0);
  EXPECT_EQ(list->GetSelection(), 0);
  delete other;
}

TEST_F(UIListTest, ThePointerSelectsTheEntryUnderIt) {
  CUIList* list = MakeList(3, 0, 0, 3);
  latches_->SetPosition(50, 35);
  Press(*list, kMenuMouseMove);
  EXPECT_EQ(list->GetSelection(), 1);
  latches_->SetPosition(50, 5);
  EXPECT_FALSE(list->IsPointerOverSelection());
  latches_->SetPosition(50, 40);
  EXPECT_TRUE(list->IsPointerOverSelection());
  // An entry the pointer may not select ends the walk before the one hit.
  CUIWidget* first = CUIWidget::GetChild(list, 0);
  first->SetFlags(first->Flags() & ~CUIWidget::kFlagPointerSelectable);
  latches_->SetPosition(50, 65);
  Press(*list, kMenuMouseMove);
  EXPECT_EQ(list->GetSelection(), 1);
  // Without the pointer-only rule the entry under the point is found.
  list->SelectAt(50.0f, 65.0f, false);
  EXPECT_EQ(list->GetSelection(), 2);
}

TEST_F(UIListTest, ACopyKeepsTheTargetsGridAndRun) {
  CUIList list;
  list.grid = 0;
  list.run_length = 5;
  CUIList copy;
  list.CopyTo(&copy);
  EXPECT_EQ(copy.grid, 1);
  EXPECT_EQ(copy.run_length, 3u);
}

}  // namespace
