#pragma once
// The front end's list windows: every list longer than the screen shows
// eight rows at a time, the selected row staying at the bottom once it is
// past the eighth, with an up and a down arrow that show while rows lie
// outside the window. The row, arrow, selection and constant predicates and
// the pointer arrows are registered by name; the list screens record their
// lengths here.
#include <cstdint>

class CUIList;
class CUIWidget;

inline constexpr int32_t kListWindowRows = 8;

// The lengths the list screens last built.
struct ShellListLengths {
  uint32_t campaigns = 0;
  uint32_t levels = 0;
  uint32_t replays = 0;
  uint32_t bonus_movies = 0;
  uint32_t battle_drills = 0;
};
ShellListLengths& ListLengths();
// The list a list callback works on: the widget itself when it is a list,
// else its first list child; null without one.
CUIList* ListOf(CUIWidget* widget);

// Whether row `row` of a list of `length` rows shows while row `selected`
// is selected (a negative selection counts as row 0).
bool RowInWindow(int32_t row, int32_t length, int32_t selected);
// Whether a row widget shows: its index in its list under `length` and
// inside the window of the list's selection.
bool ListRowVisible(const CUIWidget* row, int32_t length);
// The arrow's fourth ancestor, the screen's root; null when shorter.
CUIWidget* ListScreenRoot(const CUIWidget* arrow);
// The index of the first visible row of the root's list, -1 when none.
int32_t FirstVisibleListRow(const CUIWidget* root);
// The up arrow: the root's second child has children and the list's first
// visible row is not row 0 (also when no row is visible).
bool ListUpArrowVisible(uint32_t frame_time, CUIWidget* arrow);
// The down arrow: with f the first visible row, f >= 0 and f + depth < last
// (unsigned).
bool ListHasRowsBelow(const CUIWidget* arrow, int32_t last, int32_t depth);
// The template at child `n` of child 0 of `parent` (where the list screens
// keep their row templates), or null.
const CUIWidget* RowTemplateOf(const CUIWidget* parent, int32_t n);
// A copy of a template row with its children, or null.
CUIWidget* CopyRowTemplate(const CUIWidget* source);
// Binds the bound texts under `widget` (itself included) to `name`.
void BindRowTexts(CUIWidget* widget, const char* name);
// Whether `widget`'s ancestor `levels` up is the selected row of its list.
bool AncestorIsSelectedRow(const CUIWidget* widget, int levels);
