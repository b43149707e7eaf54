#pragma once
// Kind 5: a list makes its children a menu. The focused child is the
// selected entry and the controller's direction codes move the focus from
// child to child (up and down within a run, and from run to run with left
// and right in grid mode); a press carrying a pointer position focuses the
// entry under it.
#include <cstdint>

#include "ui/ui_widget.h"

class CUIList final : public CUIWidget {
 public:
  CUIList() : CUIWidget(kKindList) {}
  bool Read(CMenuLayoutReader& reader, CUIWidget* parent) override;
  // Only the widget fields: grid and run length stay the target's.
  void CopyTo(CUIWidget* target) override;
  // Ticks the children, then moves the focus with this frame's presses
  // (codes 2, 1 and in grid mode 3, 4; then 20 with its position).
  void Tick(uint32_t frame_time) override;

  // The position of the first focused child; -1 when none is focused.
  int32_t GetSelection() const;
  // One selectable, visible child forward or back within the current run
  // (the whole list when grid is 0); never past either end.
  void MoveNext();
  void MovePrevious();
  // One run length forward or back (grid mode): one try, no search.
  void MoveRunForward();
  void MoveRunBack();
  // Focuses the first visible, selectable child under the point; with
  // `pointer_only` the walk stops at a child that the pointer may not select.
  void SelectAt(float x, float y, bool pointer_only);
  // Whether a focused child lies under the last pointer position.
  bool IsPointerOverSelection();

  uint8_t grid = 1;
  uint32_t run_length = 3;

 private:
  // Focus moves from `from` to `to`; undone when `to` turns out invisible.
  static bool MoveFocus(CUIWidget* from, CUIWidget* to);
  int32_t FirstFocused(CUIWidget** child) const;
};

// The navigation of a page whose choices are its own children (a page
// without a list; a list moves its own focus).
//
// Moves the focus among the selectable, visible children by `step` (-1 up,
// +1 down), stopping at the ends; without a focused child the first
// selectable one takes the focus. Answers the focused child's position, -1
// when nothing is selectable.
int32_t MoveMenuFocus(CUIWidget* page, int step);
// The position of the focused choice (in the page's list when it has one);
// 0 when none is focused or no page.
int32_t FocusedMenuItem(const CUIWidget* page);
// Takes this frame's "MENU_UP" and "MENU_DOWN" presses and moves the focus
// among a page's own children; a page with a list or a focused keyboard
// leaves them to it.
void NavigateMenuPage(CUIWidget* page);
