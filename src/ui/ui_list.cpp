/*
 * Moves the focus among the children of a list, or of a plain menu page. No selection index is
 * stored: the focused child is the selection, and it is searched for afresh at each step.
 * CUIList::Tick turns button presses into moves along or between runs and pointer moves into
 * SelectAt, while NavigateMenuPage serves pages that have neither a list nor a focused keyboard. A
 * move that finds no suitable child leaves the focus where it was.
 */
#include "ui/ui_list.h"

#include "input/input_map_table.h"
#include "ui/button_latches.h"
#include "ui/ui_keyboard.h"
#include "ui/menu_layout_reader.h"

namespace {

// The list on the page, if there is one, holds the menu items; otherwise they are the page's own
// children.
CUIWidget* SelectionParent(const CUIWidget* page) {
  if (page == nullptr) return nullptr;
  if (CUIList* list = CUIWidget::FindListChild(page)) return list;
  return const_cast<CUIWidget*>(page);
}

bool IsSelectable(const CUIWidget* child) {
  return child != nullptr && (child->Flags() & CUIWidget::kFlagSelectable) != 0;
}

bool IsSelectableAndVisible(CUIWidget* child) { return IsSelectable(child) && child->IsVisible(0, true); }

}  // namespace

bool CUIList::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  return reader.U8(&grid) && reader.U32(&run_length) && ReadCommon(reader, parent);
}

void CUIList::CopyTo(CUIWidget* target) { CUIWidget::CopyTo(target); }

int32_t CUIList::GetSelection() const { return FirstFocused(nullptr); }

// Null entries are counted too, so the index can be passed to GetChild. Gives -1, with child
// untouched, when nothing is focused.
int32_t CUIList::FirstFocused(CUIWidget** child) const {
  int32_t index = 0;
  for (CUIWidget* entry : Children()) {
    if (entry != nullptr && entry->IsFocused()) {
      if (child != nullptr) *child = entry;
      return index;
    }
    ++index;
  }
  return -1;
}

// Visibility is tested after the focus has moved, because it can depend on the focus; if the entry
// turns out hidden, the move is undone. Both widgets must be non-null.
bool CUIList::MoveFocus(CUIWidget* from, CUIWidget* to) {
  from->SetFocus(false, 0, 0);
  to->SetFocus(true, 0, 0);
  if (to->IsVisible(0, true)) return true;
  to->SetFocus(false, 0, 0);
  from->SetFocus(true, 0, 0);
  return false;
}

void CUIList::MoveNext() {
  CUIWidget* focused = nullptr;
  int32_t position = FirstFocused(&focused);
  if (position < 0) return;
  int32_t i = position;
  int32_t last = ChildCount() - 1;
  // In a grid the walk stays inside the current run. With run_length 4 and position 5, i is 1 and
  // last is 3, so children 6 and 7 are tried and the walk stops without wrapping.
  if (grid != 0 && run_length != 0) {
    i = position % static_cast<int32_t>(run_length);
    last = static_cast<int32_t>(run_length) - 1;
  }
  // The walk stops at the end of the child list, also in a partial last run.
  for (int32_t look = position + 1; i < last && look < ChildCount(); ++look, ++i) {
    CUIWidget* entry = GetChild(this, look);
    if (IsSelectable(entry) && MoveFocus(focused, entry)) return;
  }
}

void CUIList::MovePrevious() {
  CUIWidget* focused = nullptr;
  const int32_t position = FirstFocused(&focused);
  if (position < 0) return;
  int32_t i = position;
  if (grid != 0 && run_length != 0) i = position % static_cast<int32_t>(run_length);
  // The lower bound is the start of the run: position 5 with run_length 4 gives 5 - 1 = 4, so only
  // child 4 is tried.
  for (int32_t look = position - 1; look >= position - i && look >= 0; --look) {
    CUIWidget* entry = GetChild(this, look);
    if (IsSelectable(entry) && MoveFocus(focused, entry)) return;
  }
}

void CUIList::MoveRunForward() {
  CUIWidget* focused = nullptr;
  const int32_t position = FirstFocused(&focused);
  if (position < 0) return;
  // Keeps the place within the run: from 5 with run_length 4 to 9. Unlike MoveNext, just this one
  // child is tried, and nothing further is searched if it cannot take the focus.
  const int32_t target = position + static_cast<int32_t>(run_length);
  if (target >= ChildCount()) return;
  CUIWidget* entry = GetChild(this, target);
  if (IsSelectable(entry)) MoveFocus(focused, entry);
}

void CUIList::MoveRunBack() {
  CUIWidget* focused = nullptr;
  const int32_t position = FirstFocused(&focused);
  if (position < 0) return;
  const int32_t target = position - static_cast<int32_t>(run_length);
  // In the first run there is nothing to go back to, so the focus stays.
  if (target < 0) return;
  CUIWidget* entry = GetChild(this, target);
  if (IsSelectable(entry)) MoveFocus(focused, entry);
}

void CUIList::SelectAt(float x, float y, bool pointer_only) {
  CUIWidget* last_focused = nullptr;
  for (CUIWidget* entry : Children())
    if (entry != nullptr && entry->IsFocused()) last_focused = entry;
  CUIWidget* chosen = nullptr;
  for (CUIWidget* entry : Children()) {
    if (entry == nullptr) return;
    // In pointer-only mode the search ends at the first child without this flag, and the focus
    // stays unchanged.
    if (pointer_only && (entry->Flags() & kFlagPointerSelectable) == 0) return;
    if (IsSelectableAndVisible(entry) && entry->HitTest(x, y, 0.0f) != nullptr) {
      chosen = entry;
      break;
    }
  }
  // A pointer that hits no entry keeps the current selection instead of clearing it.
  if (chosen == nullptr) return;
  if (last_focused != nullptr) last_focused->SetFocus(false, 0, 0);
  chosen->SetFocus(true, 0, 0);
}

bool CUIList::IsPointerOverSelection() {
  const CButtonLatches* latches = CButtonLatches::Get();
  if (latches == nullptr) return false;
  uint32_t x = 0, y = 0;
  latches->GetPosition(&x, &y);
  for (CUIWidget* entry : Children())
    if (entry != nullptr && entry->IsFocused() &&
        entry->HitTest(static_cast<float>(x), static_cast<float>(y), 0.0f) != nullptr)
      return true;
  return false;
}

void CUIList::Tick(uint32_t frame_time) {
  CUIWidget::Tick(frame_time);
  if (HasSelectableChild(this)) {
    if (LatchButtonPress(kMenuDown)) MoveNext();
    if (LatchButtonPress(kMenuUp)) MovePrevious();
    if (grid != 0) {
      if (LatchButtonPress(kMenuLeft)) MoveRunBack();
      if (LatchButtonPress(kMenuRight)) MoveRunForward();
    }
  }
  // Handled after the buttons, so a pointer that hits an entry decides the focus when both happen
  // in one tick.
  if (LatchButtonPress(kMenuMouseMove)) {
    uint32_t x = 0, y = 0;
    if (const CButtonLatches* latches = CButtonLatches::Get()) latches->GetPosition(&x, &y);
    SelectAt(static_cast<float>(x), static_cast<float>(y), true);
  }
}

int32_t FocusedMenuItem(const CUIWidget* page) {
  const CUIWidget* parent = SelectionParent(page);
  if (parent == nullptr) return 0;
  int32_t index = 0;
  for (const CUIWidget* child : parent->Children()) {
    if (child != nullptr && child->IsFocused()) return index;
    ++index;
  }
  // No focus gives 0, the same as a focused first child, unlike GetSelection, which gives -1.
  return 0;
}

// The step must not be 0; NavigateMenuPage passes -1 and 1. Returns the index focused afterwards,
// or -1 when there is no parent or nothing could be chosen.
int32_t MoveMenuFocus(CUIWidget* page, int step) {
  CUIWidget* parent = SelectionParent(page);
  if (parent == nullptr) return -1;
  const int32_t count = parent->ChildCount();
  int32_t focused = -1;
  for (int32_t i = 0; i < count; ++i) {
    CUIWidget* child = CUIWidget::GetChild(parent, i);
    if (child != nullptr && child->IsFocused()) {
      focused = i;
      break;
    }
  }
  int32_t target = -1;
  // With nothing focused, the first selectable and visible child is taken, whatever the direction.
  if (focused < 0) {
    for (int32_t i = 0; i < count && target < 0; ++i)
      if (IsSelectableAndVisible(CUIWidget::GetChild(parent, i))) target = i;
  } else {
    // Starts from the present child, so a walk that runs off either end returns it unchanged. From
    // 2 with step -1 and child 1 hidden, the walk goes on to 0.
    target = focused;
    for (int32_t i = focused + step; i >= 0 && i < count; i += step) {
      if (IsSelectableAndVisible(CUIWidget::GetChild(parent, i))) {
        target = i;
        break;
      }
    }
  }
  if (target < 0) return -1;
  if (target != focused) CUIWidget::FocusChild(parent, target);
  return target;
}

void NavigateMenuPage(CUIWidget* page) {
  // A list or a keyboard moves its own focus.
  if (page == nullptr || CUIWidget::FindListChild(page) != nullptr || PageTypesWithKeyboard(page)) return;
  if (LatchButtonPress(kMenuUp)) MoveMenuFocus(page, -1);
  if (LatchButtonPress(kMenuDown)) MoveMenuFocus(page, 1);
}
