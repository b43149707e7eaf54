#pragma once
// The menu page stack: every page of the layout file, and the stack of the
// pages the player went through, so that going back returns to the page
// before. One page is shown at a time: the newest stack entry.
#include <cstdint>

#include "core/containers/list.h"
#include "ui/ui_widget.h"

// A page: a widget of kind 3 whose action says what leaving it means.
// Actions compare by hash: "DONOTHING" does nothing, "BACK" returns to the
// page below, "CLEAR_STACK" empties the stack when the page is gone to; any
// other hash names the page to go to.
class CUIPage final : public CUIWidget {
 public:
  CUIPage();
  bool Read(CMenuLayoutReader& reader, CUIWidget* parent) override;
  void CopyTo(CUIWidget* target) override;
  void DrawSelf(CUIDrawContext*, const Matrix44&) override {}
  // Adds the widget to the page's first list child (nothing without one).
  void AddListItem(CUIWidget* widget);

  uint32_t Action() const { return action_; }
  void SetAction(uint32_t action) { action_ = action; }

 private:
  uint32_t action_;
};

uint32_t PageActionDoNothing();
uint32_t PageActionBack();
uint32_t PageActionClearStack();

// The transform that maps a page's units onto a back buffer; a page of width
// or height 0 counts as 640 by 480.
Matrix44 PageTransform(float page_width, float page_height, float screen_width, float screen_height);

class CMenuPages {
 public:
  // Destroys the existing page stack, then creates a new, empty one.
  static CMenuPages* Create();
  // Deletes every page (and with them every widget) and the stack object.
  static void Destroy();
  static CMenuPages* Get();

  // Pages go at the end of the page list; the list owns them.
  void AddPage(CUIPage* page);
  int32_t PageCount() const { return pages_.Count(); }
  CUIPage* Page(int32_t index) const;
  // The page of the newest stack entry; null when the stack is empty or the
  // entry is not below the page count.
  CUIPage* GetCurrentPage() const;
  // Makes the page the current one: pushed when not on the stack, else
  // every entry above it removed; its tree's frame counters reset.
  bool ShowPage(int32_t index);
  // Shows the first page with that id (a "CLEAR_STACK" page empties the
  // stack first); false, changing nothing, when no page has it.
  bool GoToPage(uint32_t id);
  // Runs the current page's action. "BACK" with a single entry keeps the
  // page.
  void RunAction();
  void ClearStack();
  // The current page's layout pass with its Update callbacks, its input
  // and a second layout pass, under the page transform that maps the page
  // onto the back buffer (a page of width or height 0 counts as 640 by 480).
  void Update(uint32_t frame_time);
  void Render(CUIDrawContext* context);
  // True when a focused child of the current page's list holds the pointer
  // position of the last pointer selection.
  bool IsPointerOverSelection() const;

  // The stack, oldest entry first.
  const CList<int32_t>& Stack() const { return stack_; }

 private:
  CMenuPages() = default;
  ~CMenuPages();
  static void* operator new(size_t size);
  static void operator delete(void* pointer);

  CList<CUIPage*> pages_;
  CList<int32_t> stack_;
  // The last page found by index: pages are only ever added at the end, so a
  // page found at an index stays the page at that index.
  mutable int32_t found_index_ = -1;
  mutable CUIPage* found_page_ = nullptr;
};
